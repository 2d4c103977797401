// The board view's board-changing operations, as pure functions of the current root list.
//
// BoardView applies each one as an update of its newest `items`, e.g.
//   setItems((items) => toggleChecked(items, row.id));
// so that several updates issued in one event apply one after the other. The side effects that
// go with some of them stay in the view: `addRow` and `addGroup` also switch edit mode on and
// close the add menu; `addChecklistRowAfter` also stores the new row's id in
// `pendingFocusRowId`. An id that matches nothing changes no content.
//
// Operations that create an item take its id as an optional last argument. React may call an
// updater twice, so a view that needs to know the new id (as `addChecklistRowAfter` does) draws
// it with `newId()` outside the updater and passes it in.

import { GROUP_COLORS } from "./colors";
import { newId } from "./ids";
import {
  countGroups,
  countRows,
  insertAfter,
  mapGroup,
  mapRow,
  withoutGroup,
  withoutRow,
} from "./tree";
import type { BoardGroup, BoardItem, BoardRow, RowType } from "./types";

type Items = readonly BoardItem[];

/** The fields of a row that its text inputs edit. */
export type RowTextField = "title" | "text";

/** What the group's title field or palette changes: one member at a time. */
export type GroupPatch = Pick<BoardGroup, "title"> | Pick<BoardGroup, "color">;

function rowItem(row: BoardRow): BoardItem {
  return { kind: "row", row };
}

function blankRow(id: string, type: RowType, title: string): BoardRow {
  return { id, type, title, text: "", checked: false, color: null, linkKind: "url" };
}

/**
 * A new row at the end of the root list. A full row is titled "Section " and one more than
 * the rows that exist now (every type, every depth), so titles repeat after a removal; the
 * other types have an empty title.
 */
export function addRow(items: Items, type: RowType, id: string = newId()): BoardItem[] {
  const title = type === "full" ? `Section ${countRows(items) + 1}` : "";
  return [...items, rowItem(blankRow(id, type, title))];
}

/**
 * A new empty group at the top of the root list, titled "Group " and one more than the groups
 * that exist now, coloured by cycling through GROUP_COLORS with that count.
 */
export function addGroup(items: Items, id: string = newId()): BoardItem[] {
  const n = countGroups(items);
  const group: BoardGroup = {
    id,
    title: `Group ${n + 1}`,
    color: GROUP_COLORS[n % GROUP_COLORS.length],
    collapsed: false,
    children: [],
  };
  return [{ kind: "group", group }, ...items];
}

/** The row placed right after the anchor, in the anchor's container. */
export function insertRowAfter(items: Items, anchorId: string, row: BoardRow): BoardItem[] {
  return insertAfter(items, anchorId, rowItem(row));
}

/**
 * A new empty, unchecked, uncoloured checklist row with the given id right after the row.
 * The caller keeps the id to focus the new row's text field after the next render.
 */
export function addChecklistRowAfter(items: Items, rowId: string, id: string): BoardItem[] {
  return insertRowAfter(items, rowId, blankRow(id, "checklist", ""));
}

/** A copy of every field of the row under a fresh id, right after the row. */
export function duplicateRow(items: Items, row: BoardRow, id: string = newId()): BoardItem[] {
  return insertRowAfter(items, row.id, { ...row, id });
}

export function setRowField(
  items: Items,
  rowId: string,
  field: RowTextField,
  text: string,
): BoardItem[] {
  return mapRow(items, rowId, (row) => ({ ...row, [field]: text }));
}

/** Sets the row's tint; null removes it. */
export function setRowColor(items: Items, rowId: string, color: string | null): BoardItem[] {
  return mapRow(items, rowId, (row) => ({ ...row, color }));
}

export function toggleChecked(items: Items, rowId: string): BoardItem[] {
  return mapRow(items, rowId, (row) => ({ ...row, checked: !row.checked }));
}

export function removeRow(items: Items, rowId: string): BoardItem[] {
  return withoutRow(items, rowId);
}

/** Merges a new title or a new colour into the group. */
export function patchGroup(items: Items, groupId: string, patch: GroupPatch): BoardItem[] {
  return mapGroup(items, groupId, (group) => ({ ...group, ...patch }));
}

export function toggleCollapsed(items: Items, groupId: string): BoardItem[] {
  return mapGroup(items, groupId, (group) => ({ ...group, collapsed: !group.collapsed }));
}

/** Removes the group with everything inside it. */
export function removeGroup(items: Items, groupId: string): BoardItem[] {
  return withoutGroup(items, groupId);
}
