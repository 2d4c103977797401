import {
  addChecklistRowAfter,
  addGroup,
  addRow,
  duplicateRow,
  patchGroup,
  removeGroup,
  removeRow,
  setRowColor,
  setRowField,
  toggleChecked,
  toggleCollapsed,
} from "./boardOps";
import { findGroup, findRow, withoutRow } from "./tree";
import type { BoardItem, BoardRow, RowType } from "./types";
import { group, row, titledRow } from "../test/boards";
import { deepFreeze, rowItemsNotShared, shape } from "../test/trees";

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

function last(items: readonly BoardItem[]): BoardRow {
  const item = items[items.length - 1];
  if (item.kind !== "row") throw new Error("last item is not a row");
  return item.row;
}

// a  G1[ b  G2[ c ] ]  d
function board(): BoardItem[] {
  return deepFreeze([
    titledRow("a"),
    group("G1", [
      titledRow("b", { type: "checklist", checked: true, color: "#ef4444" }),
      group("G2", [titledRow("c")]),
    ]),
    titledRow("d"),
  ]);
}

describe("addRow", () => {
  it.each<[string, BoardItem[], string]>([
    ["an empty board", [], "Section 1"],
    [
      "two notes and a checklist item",
      [
        titledRow("n1", { type: "note" }),
        titledRow("n2", { type: "note" }),
        titledRow("k", { type: "checklist" }),
      ],
      "Section 4",
    ],
    ["rows inside groups, at every depth", board(), "Section 5"],
    [
      "a board after a removal, repeating a title",
      withoutRow([titledRow("S1"), titledRow("S2"), row("S3", { title: "Section 3" })], "S1"),
      "Section 3",
    ],
  ])("numbers a full row after the rows of %s", (_name, items, title) => {
    const after = addRow(deepFreeze(items), "full");
    expect(last(after)).toEqual({
      id: last(after).id,
      type: "full",
      title,
      text: "",
      checked: false,
      color: null,
      linkKind: "url",
    });
    expect(last(after).id).toMatch(UUID_V4);
    expect(Object.keys(last(after))).toEqual([
      "id",
      "type",
      "title",
      "text",
      "checked",
      "color",
      "linkKind",
    ]);
  });

  it.each<RowType>(["note", "checklist", "link"])("makes a %s row with an empty title", (type) => {
    expect(last(addRow(board(), type))).toMatchObject({
      type,
      title: "",
      text: "",
      linkKind: "url",
    });
  });

  it("puts the row below everything, groups included, and shares the rest", () => {
    const before = deepFreeze([group("G"), titledRow("a"), group("H")]);
    const after = addRow(before, "link", "new");
    expect(shape(after)).toBe("G[] a H[] new");
    expect(after[0]).toBe(before[0]);
  });
});

describe("addGroup", () => {
  const eight = [
    group("A", [group("A1"), group("A2")]),
    group("B"),
    group("C", [titledRow("x"), group("C1")]),
    group("D"),
    group("E"),
  ];

  it.each<[string, BoardItem[], string, string]>([
    ["an empty board", [], "Group 1", "#8b5cf6"],
    ["eight groups, nested ones included", eight, "Group 9", "#8b5cf6"],
    ["one root group holding one group", [group("G", [group("H")])], "Group 3", "#22c55e"],
  ])("names and colours a group after the groups of %s", (_name, items, title, color) => {
    const after = addGroup(deepFreeze(items), "new");
    expect(after[0]).toEqual({
      kind: "group",
      group: { id: "new", title, color, collapsed: false, children: [] },
    });
    expect(Object.keys(after[0].kind === "group" ? after[0].group : {})).toEqual([
      "id",
      "title",
      "color",
      "collapsed",
      "children",
    ]);
  });

  it("puts the group above everything", () => {
    expect(shape(addGroup(board(), "new"))).toBe("new[] a G1[b G2[c]] d");
  });

  it("draws a fresh id by default", () => {
    const after = addGroup([]);
    expect(after[0].kind === "group" && after[0].group.id).toMatch(UUID_V4);
  });
});

describe("rows added after a row", () => {
  it("adds an empty checklist row right after a checked, coloured row inside a group", () => {
    const before = board();
    const after = addChecklistRowAfter(before, "b", "new");
    expect(shape(after)).toBe("a G1[b new G2[c]] d");
    expect(findRow(after, "new")).toEqual({
      id: "new",
      type: "checklist",
      title: "",
      text: "",
      checked: false,
      color: null,
      linkKind: "url",
    });
    expect(rowItemsNotShared(before, after)).toEqual(["new"]);
  });

  it("duplicates a checked, coloured checklist row directly below it under a new id", () => {
    const before = board();
    const original = findRow(before, "b")!;
    const after = duplicateRow(before, {
      ...original,
      title: "t",
      text: "buy milk",
      linkKind: "file",
    });
    const g1 = findGroup(after, "G1")!;
    expect(g1.children).toHaveLength(3);
    const copy = g1.children[1].kind === "row" ? g1.children[1].row : undefined;
    expect(copy?.id).toMatch(UUID_V4);
    expect(copy).toEqual({
      id: copy?.id,
      type: "checklist",
      title: "t",
      text: "buy milk",
      checked: true,
      color: "#ef4444",
      linkKind: "file",
    });
    expect(findRow(after, "b")).toBe(original);
  });
});

describe("changes of one row or group", () => {
  it.each<
    [
      string,
      (items: BoardItem[]) => BoardItem[],
      (after: BoardItem[]) => unknown,
      unknown,
      string[],
    ]
  >([
    [
      "setRowField title",
      (t) => setRowField(t, "c", "title", "T"),
      (t) => findRow(t, "c")?.title,
      "T",
      ["c"],
    ],
    [
      "setRowField text",
      (t) => setRowField(t, "c", "text", "line"),
      (t) => findRow(t, "c")?.text,
      "line",
      ["c"],
    ],
    [
      "setRowColor",
      (t) => setRowColor(t, "a", "#ffffff"),
      (t) => findRow(t, "a")?.color,
      "#ffffff",
      ["a"],
    ],
    [
      "setRowColor with null",
      (t) => setRowColor(t, "b", null),
      (t) => findRow(t, "b")?.color,
      null,
      ["b"],
    ],
    [
      "toggleChecked on",
      (t) => toggleChecked(t, "c"),
      (t) => findRow(t, "c")?.checked,
      true,
      ["c"],
    ],
    [
      "toggleChecked off",
      (t) => toggleChecked(t, "b"),
      (t) => findRow(t, "b")?.checked,
      false,
      ["b"],
    ],
    ["removeRow", (t) => removeRow(t, "c"), shape, "a G1[b G2[]] d", []],
    [
      "patchGroup title",
      (t) => patchGroup(t, "G2", { title: "Inbox" }),
      (t) => findGroup(t, "G2")?.title,
      "Inbox",
      [],
    ],
    [
      "patchGroup color",
      (t) => patchGroup(t, "G1", { color: "#000000" }),
      (t) => findGroup(t, "G1")?.color,
      "#000000",
      [],
    ],
    ["toggleCollapsed", (t) => toggleCollapsed(t, "G2"), shape, "a G1[b G2+[c]] d", []],
    [
      "toggleCollapsed twice",
      (t) => toggleCollapsed(toggleCollapsed(t, "G1"), "G1"),
      shape,
      "a G1[b G2[c]] d",
      [],
    ],
    ["removeGroup with a group inside", (t) => removeGroup(t, "G1"), shape, "a d", []],
  ])("%s", (_name, change, read, expected, changedRows) => {
    const before = board();
    const after = change(before);
    expect(read(after)).toEqual(expected);
    // A new root list, so the history and the saver see the change.
    expect(after).not.toBe(before);
    expect(rowItemsNotShared(before, after)).toEqual(changedRows);
  });

  it("keeps the group's fields in order when patched", () => {
    const g = findGroup(patchGroup(board(), "G1", { title: "x" }), "G1")!;
    expect(Object.keys(g)).toEqual(["id", "title", "color", "collapsed", "children"]);
  });

  it.each<[string, (items: BoardItem[]) => BoardItem[]]>([
    ["addChecklistRowAfter", (t) => addChecklistRowAfter(t, "zz", "new")],
    ["duplicateRow", (t) => duplicateRow(t, { ...findRow(t, "a")!, id: "zz" })],
    ["setRowField", (t) => setRowField(t, "zz", "text", "x")],
    ["setRowColor", (t) => setRowColor(t, "G1", "#000000")],
    ["toggleChecked", (t) => toggleChecked(t, "zz")],
    ["removeRow", (t) => removeRow(t, "G1")],
    ["patchGroup", (t) => patchGroup(t, "a", { title: "x" })],
    ["toggleCollapsed", (t) => toggleCollapsed(t, "zz")],
    ["removeGroup", (t) => removeGroup(t, "a")],
  ])("%s with an id that matches nothing changes no content", (_name, change) => {
    const before = board();
    const after = change(before);
    expect(after).toEqual(before);
    expect(rowItemsNotShared(before, after)).toEqual([]);
  });
});
