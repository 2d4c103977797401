import { itemId, type BoardGroup, type BoardItem, type BoardRow } from "../model";
import type { ItemViewState } from "./types";

// What a group that holds none of the items the state names draws with: one object for each
// mode, so that its memoised view is skipped however the marks move elsewhere on the board.
const QUIET_VIEW: ItemViewState = {
  editMode: false,
  draggingId: null,
  actionsMenuFor: null,
  colorMenuFor: null,
  linkDraft: null,
  copiedRowId: null,
  linkErrorRowId: null,
};
const QUIET_EDIT: ItemViewState = { ...QUIET_VIEW, editMode: true };

// Whether a row or group with the id stands in the list, at any depth: one walk for both kinds.
function holdsItem(items: readonly BoardItem[], id: string): boolean {
  return items.some(
    (item) => itemId(item) === id || (item.kind === "group" && holdsItem(item.group.children, id)),
  );
}

function holds(group: BoardGroup, id: string): boolean {
  return group.id === id || holdsItem(group.children, id);
}

// The ids of the items the state names, none of them null.
function namedIds(state: ItemViewState): string[] {
  const named = [
    state.draggingId,
    state.actionsMenuFor,
    state.colorMenuFor,
    state.linkDraft?.rowId ?? null,
    state.copiedRowId,
    state.linkErrorRowId,
  ];
  return named.filter((id): id is string => id !== null);
}

// `state` where one of the items it names is one that `concerns`, else the quiet state of its mode.
function quietUnless(state: ItemViewState, concerns: (id: string) => boolean): ItemViewState {
  const quiet = state.editMode ? QUIET_EDIT : QUIET_VIEW;
  if (state === quiet) return state;
  return namedIds(state).some(concerns) ? state : quiet;
}

/**
 * The state a group is drawn with: `state` itself where it names the group or an item inside it
 * (the dragged item, an open menu or palette, the link editor, a copied or failed mark), else the
 * quiet state of its mode. A drag ending, a menu opening or a copied mark then draws only the
 * groups it concerns, where every group of the board used to draw again.
 */
export function stateForGroup(state: ItemViewState, group: BoardGroup): ItemViewState {
  return quietUnless(state, (id) => holds(group, id));
}

/** The same for a run of rows drawn together: `state` where it names one of them. */
export function stateForRows(state: ItemViewState, rows: readonly BoardRow[]): ItemViewState {
  return quietUnless(state, (id) => rows.some((row) => row.id === id));
}
