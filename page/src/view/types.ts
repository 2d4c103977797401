import type { PointerEvent as ReactPointerEvent } from "react";
import type { DragKind } from "../drag";
import type { BoardRow, LinkKind } from "../model";

/** The open link editor: the row it edits and what has been chosen and typed so far. */
export interface LinkDraft {
  readonly rowId: string;
  readonly linkKind: LinkKind;
  readonly value: string;
}

/**
 * The board view's operations that rows and groups call. The board view makes this object
 * once, so it never changes identity and never defeats the memoised row views.
 */
export interface BoardActions {
  enterEditMode(): void;
  exitEditMode(): void;
  toggleActionsMenu(itemId: string): void;
  toggleColorMenu(itemId: string): void;
  closeColorMenu(): void;

  setRowField(rowId: string, field: "title" | "text", text: string): void;
  toggleChecked(rowId: string): void;
  addChecklistRowAfter(rowId: string): void;
  duplicateRow(row: BoardRow): void;
  setRowColor(rowId: string, color: string | null): void;
  removeRow(rowId: string): void;

  patchGroup(groupId: string, patch: { title: string } | { color: string }): void;
  toggleCollapsed(groupId: string): void;
  removeGroup(groupId: string): void;

  copyRowText(rowId: string, text: string): void;
  openLinkEditor(row: BoardRow): void;
  setLinkDraftKind(kind: LinkKind): void;
  setLinkDraftValue(value: string): void;
  confirmLinkEditor(): void;
  openLink(row: BoardRow): void;

  /** Pointer press on a drag handle. */
  startDrag(event: ReactPointerEvent<Element>, itemId: string, kind: DragKind): void;
  registerItemElement(containerId: string, itemId: string, element: HTMLElement | null): void;
  registerGroupElement(containerId: string, groupId: string, element: HTMLElement | null): void;
}

/** The parts of the board view's state that rows and groups read to draw themselves. */
export interface ItemViewState {
  readonly editMode: boolean;
  readonly draggingId: string | null;
  readonly actionsMenuFor: string | null;
  readonly colorMenuFor: string | null;
  readonly linkDraft: LinkDraft | null;
  readonly copiedRowId: string | null;
  readonly linkErrorRowId: string | null;
}
