import { memo, useCallback, useLayoutEffect, useRef } from "react";
import { ROOT_CONTAINER_ID, type BoardRow } from "../model";
import { ColorPalette } from "./ColorPalette";
import { LinkPopover } from "./LinkPopover";
import { colorButtonStyle, tintStyle } from "./colors";
import {
  ChainLinkIcon,
  CheckMarkIcon,
  CopyIcon,
  CrossIcon,
  GripIcon,
  PencilIcon,
  PlusIcon,
  ThreeDotsIcon,
} from "./icons";
import { fitNoteHeight, watchNoteWidth } from "./noteHeight";
import { titleWidthCh, useTitleFieldWidth } from "./titleWidth";
import type { BoardActions, ItemViewState, LinkDraft } from "./types";

export interface RowViewProps {
  readonly row: BoardRow;
  readonly containerId: string;
  readonly editMode: boolean;
  readonly actionsOpen: boolean;
  readonly colorOpen: boolean;
  /** The open link editor when it edits this row, else null. */
  readonly linkDraft: LinkDraft | null;
  readonly copied: boolean;
  readonly linkError: boolean;
  readonly actions: BoardActions;
}

/** Sizes a note's text area to show all of its lines. */
export function autoGrowTextarea(element: HTMLTextAreaElement) {
  element.style.height = "auto";
  element.style.height = `${element.scrollHeight}px`;
}

/**
 * Props of the row view for one row, drawn from the board view's state; null for the row
 * that is being dragged, which the drag ghost stands in for. Only values that concern this
 * row are passed, so an unchanged row gets equal props and its memoised view is skipped.
 */
function rowViewProps(
  row: BoardRow,
  containerId: string,
  state: ItemViewState,
  actions: BoardActions,
): RowViewProps | null {
  if (row.id === state.draggingId) return null;
  return {
    row,
    containerId,
    editMode: state.editMode,
    actionsOpen: state.actionsMenuFor === row.id,
    colorOpen: state.colorMenuFor === row.id,
    linkDraft: state.linkDraft?.rowId === row.id ? state.linkDraft : null,
    copied: state.copiedRowId === row.id,
    linkError: state.linkErrorRowId === row.id,
    actions,
  };
}

/** Draws one row, or nothing while it is dragged. */
export function renderRow(
  row: BoardRow,
  containerId: string,
  state: ItemViewState,
  actions: BoardActions,
) {
  const props = rowViewProps(row, containerId, state, actions);
  return props ? <RowView key={row.id} {...props} /> : null;
}

function cls(...names: (string | false | null | undefined)[]) {
  return names.filter(Boolean).join(" ");
}

function NoteText({
  row,
  editMode,
  actions,
}: {
  row: BoardRow;
  editMode: boolean;
  actions: BoardActions;
}) {
  const ref = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => watchNoteWidth(ref.current!), []);
  // The field holds the row's text without being a controlled field: React writes a controlled
  // text area's whole text again as its default value (its child text) on every keystroke, which
  // on a long note costs more than the keystroke. So the text is set only when it differs from
  // what the field holds (the first render, undo and redo, the load), and a keystroke leaves the
  // field alone. Edit mode changes the note's width at once, so it is fitted before the new
  // layout is painted.
  useLayoutEffect(() => {
    const note = ref.current!;
    if (note.value !== row.text) note.value = row.text;
    fitNoteHeight(note);
  }, [row.text, editMode]);
  return (
    <textarea
      ref={ref}
      className="row-text row-note-text"
      dir="auto"
      rows={1}
      placeholder="Note..."
      readOnly={!editMode}
      tabIndex={editMode ? 0 : -1}
      onChange={(event) => actions.setRowField(row.id, "text", event.target.value)}
    />
  );
}

function FullRowTitle({
  row,
  editMode,
  actions,
}: {
  row: BoardRow;
  editMode: boolean;
  actions: BoardActions;
}) {
  const ref = useTitleFieldWidth(row.title);
  return (
    <input
      ref={ref}
      className="row-title"
      dir="auto"
      type="text"
      placeholder="Title"
      style={{ width: `${titleWidthCh(row.title)}ch` }}
      value={row.title}
      readOnly={!editMode}
      tabIndex={editMode ? 0 : -1}
      onChange={(event) => actions.setRowField(row.id, "title", event.target.value)}
    />
  );
}

function RowViewInner({
  row,
  containerId,
  editMode,
  actionsOpen,
  colorOpen,
  linkDraft,
  copied,
  linkError,
  actions,
}: RowViewProps) {
  const register = useCallback(
    (element: HTMLDivElement | null) => actions.registerItemElement(containerId, row.id, element),
    [actions, containerId, row.id],
  );
  const tabIndex = editMode ? 0 : -1;
  const isLink = row.type === "link";
  const done = row.type === "checklist" && row.checked;

  const editButton = (
    <button
      type="button"
      className="icon-button row-edit-hover"
      title="Edit"
      aria-label="Edit"
      onClick={() => actions.enterEditMode()}
    >
      <PencilIcon size={14} />
    </button>
  );
  const doneEditingButton = (
    <button
      type="button"
      className="icon-button row-exit-edit"
      title="Done editing"
      aria-label="Done editing"
      onClick={() => actions.exitEditMode()}
    >
      <CheckMarkIcon size={14} />
    </button>
  );

  let text = null;
  if (row.type === "note") {
    text = <NoteText row={row} editMode={editMode} actions={actions} />;
  } else if (!isLink) {
    text = (
      <input
        className={cls("row-text", done && "checked-text")}
        dir="auto"
        type="text"
        placeholder={row.type === "full" ? "Text..." : "Checklist item..."}
        value={row.text}
        readOnly={!editMode}
        tabIndex={tabIndex}
        onChange={(event) => actions.setRowField(row.id, "text", event.target.value)}
        onKeyDown={
          row.type === "checklist"
            ? (event) => {
                if (event.key === "Enter" && editMode) {
                  event.preventDefault();
                  actions.addChecklistRowAfter(row.id);
                }
              }
            : undefined
        }
      />
    );
  }

  let linkTitle = "Edit link";
  if (!editMode) {
    const what = row.linkKind === "file" ? "file" : "URL";
    linkTitle = linkError ? `Couldn't open this ${what}` : `Open ${what}`;
  }

  return (
    <div
      ref={register}
      className={cls("row-item", editMode && "editable", row.type === "checklist" && "checklist")}
      style={tintStyle(row.color)}
    >
      {editMode && (
        <span
          className="drag-handle"
          title="Drag to reorder"
          onPointerDown={(event) => actions.startDrag(event, row.id, "row")}
        >
          <GripIcon size={14} />
        </span>
      )}
      {row.type === "full" && (
        <>
          <FullRowTitle row={row} editMode={editMode} actions={actions} />
          <div className="row-divider" />
        </>
      )}
      {isLink && (
        <input
          className="row-title row-title-link"
          dir="auto"
          type="text"
          placeholder="Link title"
          value={row.title}
          readOnly={!editMode}
          tabIndex={tabIndex}
          onChange={(event) => actions.setRowField(row.id, "title", event.target.value)}
        />
      )}
      {row.type === "checklist" && (
        <button
          type="button"
          className={cls("check-toggle", done && "checked")}
          title={done ? "Mark as not done" : "Mark as done"}
          aria-label={done ? "Mark as not done" : "Mark as done"}
          aria-pressed={done}
          onClick={() => actions.toggleChecked(row.id)}
        >
          {done && <CheckMarkIcon size={12} strokeWidth={3} />}
        </button>
      )}
      {text}
      {isLink && (
        <>
          {editMode ? doneEditingButton : editButton}
          <div className={cls("link-wrap", editMode && linkDraft && "popover-open")}>
            <button
              type="button"
              className={cls("icon-button link-button", linkError && "link-error")}
              title={linkTitle}
              aria-label={editMode ? "Edit link" : "Open link"}
              onClick={(event) => {
                if (!editMode) return actions.openLink(row);
                actions.openLinkEditor(row);
                // An editor already open starts afresh: the caret goes back to its input.
                event.currentTarget.parentElement
                  ?.querySelector<HTMLInputElement>(".link-input")
                  ?.focus();
              }}
            >
              <ChainLinkIcon size={16} />
            </button>
            {editMode && linkDraft && <LinkPopover draft={linkDraft} actions={actions} />}
          </div>
        </>
      )}
      {!isLink && !editMode && (
        <>
          {editButton}
          <button
            type="button"
            className={cls("icon-button row-copy", copied && "copied")}
            title="Copy text"
            aria-label="Copy text"
            onClick={() => actions.copyRowText(row.id, row.text)}
          >
            {copied ? <CheckMarkIcon size={14} /> : <CopyIcon size={14} />}
          </button>
        </>
      )}
      {!isLink && editMode && doneEditingButton}
      {editMode && (
        <div className={cls("row-actions-wrap", actionsOpen && "popover-open")}>
          <button
            type="button"
            className={cls("icon-button row-actions-toggle", actionsOpen && "active")}
            title="More actions"
            aria-label="More actions"
            onClick={() => actions.toggleActionsMenu(row.id)}
          >
            <ThreeDotsIcon size={14} />
          </button>
          {actionsOpen && (
            <div className="row-actions-menu">
              <button
                type="button"
                className="icon-button row-duplicate"
                title="Duplicate row"
                aria-label="Duplicate row"
                onClick={() => actions.duplicateRow(row)}
              >
                <PlusIcon size={14} />
              </button>
              <div className="row-color-wrap">
                <button
                  type="button"
                  className="icon-button row-color-button"
                  title="Change row color"
                  aria-label="Change row color"
                  style={colorButtonStyle(row.color)}
                  onClick={() => actions.toggleColorMenu(row.id)}
                />
                {colorOpen && (
                  <ColorPalette
                    target="row"
                    allowNone
                    onPick={(color) => {
                      actions.setRowColor(row.id, color);
                      actions.closeColorMenu();
                    }}
                  />
                )}
              </div>
              <button
                type="button"
                className="icon-button row-remove"
                title="Remove row"
                aria-label="Remove row"
                onClick={() => actions.removeRow(row.id)}
              >
                <CrossIcon size={16} />
              </button>
            </div>
          )}
        </div>
      )}
    </div>
  );
}

/**
 * One row of the board in its type's layout for the current mode. Memoised: typing in one
 * row leaves every other row's props equal, since the tree operations reuse unchanged rows.
 */
export const RowView = memo(RowViewInner);

export interface RowChunkProps {
  readonly rows: readonly BoardRow[];
  /**
   * The state the rows are drawn with: one for all of them, or one for each row while they take
   * a new mode one by one.
   */
  readonly state: ItemViewState | ItemViewState[];
  readonly actions: BoardActions;
}

function sameChunk(a: RowChunkProps, b: RowChunkProps): boolean {
  const { state: s, rows: r } = a;
  const { state: t, rows: q } = b;
  if (a.actions !== b.actions || r.length !== q.length) return false;
  for (let i = 0; i < r.length; i++) if (r[i] !== q[i]) return false;
  if (s === t) return true;
  if (!Array.isArray(s) || !Array.isArray(t)) return false;
  for (let i = 0; i < s.length; i++) if (s[i] !== t[i]) return false;
  return true;
}

/**
 * A chunk of consecutive rows of the root list in a box of its own; drawn again only when one
 * of its rows or their state changed, so that a change elsewhere skips the chunk as a whole
 * without looking at each of its rows' props.
 */
export const RowChunk = memo(function RowChunk({ rows, state, actions }: RowChunkProps) {
  return (
    <div className="row-chunk">
      {rows.map((row, i) =>
        renderRow(row, ROOT_CONTAINER_ID, Array.isArray(state) ? state[i] : state, actions),
      )}
    </div>
  );
}, sameChunk);
