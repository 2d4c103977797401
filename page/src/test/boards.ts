// Small boards for tests, with readable ids in place of UUIDs: the one way tests build rows and
// groups.
import type { BoardGroup, BoardItem, BoardRow, GroupItem, RowItem } from "../model";

/** A row item: an empty full row with `fields` laid over it. */
export function row(id: string, fields: Partial<BoardRow> = {}): RowItem {
  return {
    kind: "row",
    row: {
      id,
      type: "full",
      title: "",
      text: "",
      checked: false,
      color: null,
      linkKind: "url",
      ...fields,
    },
  };
}

/** A row item titled with its own id, for tests that tell rows apart by their titles. */
export function titledRow(id: string, fields: Partial<BoardRow> = {}): RowItem {
  return row(id, { title: id, ...fields });
}

/** A group item, titled with its own id unless `fields` say otherwise. */
export function group(
  id: string,
  children: BoardItem[] = [],
  fields: Partial<Omit<BoardGroup, "children">> = {},
): GroupItem {
  return {
    kind: "group",
    group: { id, title: id, color: "#8b5cf6", collapsed: false, ...fields, children },
  };
}
