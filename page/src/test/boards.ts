// Small boards for the view's tests, with readable ids.
import type { BoardGroup, BoardItem, BoardRow } from "../model";

export function row(id: string, fields: Partial<BoardRow> = {}): BoardItem {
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

export function group(
  id: string,
  children: BoardItem[] = [],
  fields: Partial<Omit<BoardGroup, "children">> = {},
): BoardItem {
  return {
    kind: "group",
    group: { id, title: id, color: "#8b5cf6", collapsed: false, ...fields, children },
  };
}
