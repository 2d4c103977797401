import { useEffect, useMemo, useRef } from "react";
import type { RowType } from "../model";
import {
  addChecklistRowAfter,
  addGroup,
  addRow,
  duplicateRow,
  mapRow,
  newId,
  patchGroup,
  removeGroup,
  removeRow,
  setRowColor,
  setRowField,
  toggleChecked,
  toggleCollapsed,
} from "../model";
import { registerGroupElement, registerItemElement, type ElementRegistry } from "../drag";
import type { BoardHost } from "../host";
import type { BoardActions } from "./types";
import type { BoardViewState } from "./useBoardViewState";

/** How long a copy button shows its check mark. */
export const COPIED_MARK_MS = 1500;
/** How long a link button stays red after its target could not be opened. */
export const LINK_ERROR_MARK_MS = 2000;

export interface BoardOperations extends BoardActions {
  enterEditMode(): void;
  toggleEditMode(): void;
  toggleAddMenu(): void;
  toggleSettings(): void;
  toggleAlwaysOnTop(): void;
  addRow(type: RowType): void;
  addGroup(): void;
}

/**
 * The board view's operations, made once per board view. They change state only through
 * updates of the newest state, so several operations issued in one event apply one after
 * the other, and the object never changes identity.
 *
 * `pendingFocusRowId` receives the id of a new checklist row; the board view focuses that
 * row's text after the render that shows it. `host` must stay the same object for the life of
 * the view.
 */
export function useBoardActions(
  board: BoardViewState,
  registry: ElementRegistry,
  pendingFocusRowId: { current: string | null },
  drag: Pick<BoardActions, "startDrag">,
  host: BoardHost,
): BoardOperations {
  const latest = useRef(board);
  latest.current = board;
  const keepOnTop = useRef(board.keepOnTop);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const linkErrorTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(
    () => () => {
      clearTimeout(copiedTimer.current);
      clearTimeout(linkErrorTimer.current);
    },
    [],
  );

  const {
    setItems,
    setEditMode,
    setKeepOnTop,
    setAddMenuOpen,
    setSettingsOpen,
    setActionsMenuFor,
    setColorMenuFor,
    setLinkDraft,
    setCopiedRowId,
    setLinkErrorRowId,
  } = board;

  return useMemo<BoardOperations>(() => {
    const closeMenus = () => {
      setColorMenuFor(null);
      setActionsMenuFor(null);
      setAddMenuOpen(false);
      setSettingsOpen(false);
    };

    const markLinkError = (rowId: string) => {
      setLinkErrorRowId(rowId);
      clearTimeout(linkErrorTimer.current);
      linkErrorTimer.current = setTimeout(
        () => setLinkErrorRowId((current) => (current === rowId ? null : current)),
        LINK_ERROR_MARK_MS,
      );
    };

    return {
      enterEditMode() {
        setEditMode(true);
        closeMenus();
      },
      exitEditMode() {
        setEditMode(false);
        closeMenus();
        setLinkDraft(null);
      },
      toggleEditMode() {
        // The link editor is left alone here: the press on the toggle has closed it already,
        // and it is never drawn in view mode.
        setEditMode((on) => !on);
        closeMenus();
      },
      toggleAddMenu() {
        setAddMenuOpen((open) => !open);
        setColorMenuFor(null);
        setSettingsOpen(false);
      },
      toggleSettings() {
        setSettingsOpen((open) => !open);
        setAddMenuOpen(false);
        setColorMenuFor(null);
      },
      toggleAlwaysOnTop() {
        const next = !keepOnTop.current;
        keepOnTop.current = next;
        try {
          host.setAlwaysOnTop(next).catch(() => {});
        } catch {
          // The pin shows what was asked for; a host that cannot keep the window on top is
          // not worth a message.
        }
        setKeepOnTop(next);
      },
      toggleActionsMenu(itemId) {
        setActionsMenuFor((current) => (current === itemId ? null : itemId));
        setColorMenuFor(null);
      },
      toggleColorMenu(itemId) {
        setColorMenuFor((current) => (current === itemId ? null : itemId));
      },
      closeColorMenu() {
        setColorMenuFor(null);
      },

      // Ids are drawn outside the updaters, which React may run twice.
      addRow(type) {
        const id = newId();
        setItems((items) => addRow(items, type, id));
        setEditMode(true);
        setAddMenuOpen(false);
      },
      addGroup() {
        const id = newId();
        setItems((items) => addGroup(items, id));
        setEditMode(true);
        setAddMenuOpen(false);
      },
      setRowField(rowId, field, text) {
        setItems((items) => setRowField(items, rowId, field, text));
      },
      toggleChecked(rowId) {
        setItems((items) => toggleChecked(items, rowId));
      },
      addChecklistRowAfter(rowId) {
        const id = newId();
        pendingFocusRowId.current = id;
        setItems((items) => addChecklistRowAfter(items, rowId, id));
      },
      duplicateRow(row) {
        const id = newId();
        setItems((items) => duplicateRow(items, row, id));
      },
      setRowColor(rowId, color) {
        setItems((items) => setRowColor(items, rowId, color));
      },
      removeRow(rowId) {
        setItems((items) => removeRow(items, rowId));
      },
      patchGroup(groupId, patch) {
        setItems((items) => patchGroup(items, groupId, patch));
      },
      toggleCollapsed(groupId) {
        setItems((items) => toggleCollapsed(items, groupId));
      },
      removeGroup(groupId) {
        setItems((items) => removeGroup(items, groupId));
      },

      copyRowText(rowId, text) {
        Promise.resolve()
          .then(() => navigator.clipboard.writeText(text))
          .then(
            () => {
              setCopiedRowId(rowId);
              clearTimeout(copiedTimer.current);
              copiedTimer.current = setTimeout(
                () => setCopiedRowId((current) => (current === rowId ? null : current)),
                COPIED_MARK_MS,
              );
            },
            () => {
              // A refused clipboard shows nothing: no mark, no message.
            },
          );
      },
      openLinkEditor(row) {
        setLinkDraft({ rowId: row.id, linkKind: row.linkKind, value: row.text });
        setColorMenuFor(null);
        setAddMenuOpen(false);
        setSettingsOpen(false);
      },
      setLinkDraftKind(linkKind) {
        setLinkDraft((draft) => draft && { ...draft, linkKind });
      },
      setLinkDraftValue(value) {
        setLinkDraft((draft) => draft && { ...draft, value });
      },
      confirmLinkEditor() {
        const draft = latest.current.linkDraft;
        if (!draft) return;
        setItems((items) =>
          mapRow(items, draft.rowId, (row) => ({
            ...row,
            text: draft.value,
            linkKind: draft.linkKind,
          })),
        );
        setLinkDraft(null);
      },
      openLink(row) {
        const target = row.text;
        if (target === "") return;
        const isFile = row.linkKind === "file";
        const opened = Promise.resolve().then(() =>
          isFile ? host.openPath(target) : host.openUrl(target),
        );
        opened.catch((hostError: unknown) => {
          let error = hostError;
          if (!isFile) {
            try {
              // A view that opens no window answers null without throwing: that fails too.
              if (window.open(target, "_blank", "noopener,noreferrer") !== null) return;
            } catch (windowError) {
              error = windowError;
            }
          }
          console.error(`Failed to open ${isFile ? "file" : "URL"}:`, target, error);
          markLinkError(row.id);
        });
      },

      startDrag(event, itemId, kind) {
        drag.startDrag(event, itemId, kind);
      },
      registerItemElement(containerId, itemId, element) {
        registerItemElement(registry, containerId, itemId, element);
      },
      registerGroupElement(containerId, groupId, element) {
        registerGroupElement(registry, containerId, groupId, element);
      },
    };
    // The setters are stable, and the registry, the refs, the drag controls and the host live as
    // long as the view.
  }, []);
}
