import {
  countGroups,
  countRows,
  findGroup,
  findRow,
  groupContainsGroup,
  insertAfter,
  insertAt,
  itemId,
  listGroupsWithDepth,
  mapGroup,
  mapRow,
  structureKey,
  takeItem,
  withoutGroup,
  withoutRow,
} from "./tree";
import type { BoardGroup, BoardItem } from "./types";
import { group, row, titledRow } from "../test/boards";
import { deepFreeze, rowItemsNotShared, shape } from "../test/trees";

// a  G1[ b  G2[ c d ]  e ]  f  G3(collapsed)[ g ]
function board(): BoardItem[] {
  return deepFreeze([
    titledRow("a"),
    group("G1", [titledRow("b"), group("G2", [titledRow("c"), titledRow("d")]), titledRow("e")]),
    titledRow("f"),
    group("G3", [titledRow("g")], { collapsed: true }),
  ]);
}

function groupItem(items: readonly BoardItem[], id: string): BoardItem {
  const walk = (list: readonly BoardItem[]): BoardItem | undefined => {
    for (const item of list) {
      if (itemId(item) === id) return item;
      if (item.kind === "group") {
        const found = walk(item.group.children);
        if (found) return found;
      }
    }
    return undefined;
  };
  const found = walk(items);
  if (!found) throw new Error(`no item ${id}`);
  return found;
}

const retitle = (g: BoardGroup): BoardGroup => ({ ...g, title: "new" });

describe("lookups", () => {
  it("finds rows and groups at every depth, nothing for unknown ids", () => {
    const items = board();
    expect(findRow(items, "d")?.title).toBe("d");
    expect(findRow(items, "g")?.title).toBe("g");
    expect(findRow(items, "G1")).toBeUndefined();
    expect(findGroup(items, "G2")?.children.map(itemId)).toEqual(["c", "d"]);
    expect(findGroup(items, "a")).toBeUndefined();
    expect(findRow([], "a")).toBeUndefined();
  });

  it("takes the first match in list order when an id repeats", () => {
    const items = deepFreeze([
      group("G", [row("x", { title: "inner" })]),
      row("x", { title: "outer" }),
      group("H", [group("G", [], { title: "second" })], { title: "H" }),
    ]);
    expect(findRow(items, "x")?.title).toBe("inner");
    expect(findGroup(items, "G")?.children).toHaveLength(1);
  });

  it("tells whether a group holds a group below it, not counting itself", () => {
    const g1 = findGroup(board(), "G1")!;
    expect(groupContainsGroup(g1, "G2")).toBe(true);
    expect(groupContainsGroup(g1, "G1")).toBe(false);
    expect(groupContainsGroup(g1, "b")).toBe(false);
    expect(groupContainsGroup(findGroup(board(), "G3")!, "G2")).toBe(false);
  });

  it("lists groups in pre-order with their depth and counts everything", () => {
    const items = board();
    expect(listGroupsWithDepth(items).map(({ group, depth }) => [group.id, depth])).toEqual([
      ["G1", 0],
      ["G2", 1],
      ["G3", 0],
    ]);
    expect(countRows(items)).toBe(7);
    expect(countGroups(items)).toBe(3);
    expect([countRows([]), countGroups([]), listGroupsWithDepth([]).length]).toEqual([0, 0, 0]);
  });
});

describe("structureKey", () => {
  it("spells the order and nesting of the ids", () => {
    expect(structureKey([])).toBe("");
    expect(structureKey([group("E")])).toBe("g:E:[]");
    expect(structureKey(board())).toBe("r:a|g:G1:[r:b|g:G2:[r:c|r:d]|r:e]|r:f|g:G3:[r:g]");
  });

  it.each([
    ["swapping two rows", (t: BoardItem[]) => [t[2], t[1], t[0], t[3]], true],
    [
      "moving a row into a group",
      (t: BoardItem[]) => insertAt(takeItem(t, "a")!.items, "G3", 0, t[0]),
      true,
    ],
    [
      "retitling a row",
      (t: BoardItem[]) => mapRow(t, "c", (r) => ({ ...r, title: "x", text: "y" })),
      false,
    ],
    [
      "collapsing a group",
      (t: BoardItem[]) => mapGroup(t, "G2", (g) => ({ ...g, collapsed: true })),
      false,
    ],
    [
      "recolouring and ticking",
      (t: BoardItem[]) =>
        mapRow(
          mapGroup(t, "G1", (g) => ({ ...g, color: "#000000" })),
          "b",
          (r) => ({ ...r, checked: true, color: "#ffffff" }),
        ),
      false,
    ],
  ])("%s changes the key: %s", (_name, change, changes) => {
    const before = board();
    expect(structureKey(change(before)) !== structureKey(before)).toBe(changes);
  });
});

describe("mapRow", () => {
  it("changes the row at any depth, reuses every other row item and makes every group anew", () => {
    const before = board();
    const after = mapRow(before, "d", (r) => ({ ...r, text: "done" }));
    expect(findRow(after, "d")?.text).toBe("done");
    expect(rowItemsNotShared(before, after)).toEqual(["d"]);
    for (const id of ["G1", "G2", "G3"]) {
      expect(groupItem(after, id)).not.toBe(groupItem(before, id));
      expect(findGroup(after, id)).not.toBe(findGroup(before, id));
    }
    expect(after).not.toBe(before);
    expect(Object.keys(groupItem(after, "d"))).toEqual(["kind", "row"]);
  });

  it("changes every row with the id, not only the first", () => {
    const before = deepFreeze([titledRow("x"), group("G", [titledRow("x")])]);
    const after = mapRow(before, "x", (r) => ({ ...r, checked: true }));
    expect(after[0].kind === "row" && after[0].row.checked).toBe(true);
    expect(findGroup(after, "G")?.children[0]).toMatchObject({ row: { checked: true } });
  });

  it("returns a new root list with the same content for an unknown id", () => {
    const before = deepFreeze([titledRow("a"), titledRow("b")]);
    const after = mapRow(before, "zz", (r) => ({ ...r, title: "x" }));
    expect(after).not.toBe(before);
    expect(after).toEqual(before);
    expect(rowItemsNotShared(before, after)).toEqual([]);
  });
});

describe("mapGroup", () => {
  it("replaces the group without entering it and reuses every row", () => {
    const before = board();
    const seen: string[] = [];
    const after = mapGroup(before, "G1", (g) => {
      seen.push(g.id);
      return retitle(g);
    });
    expect(seen).toEqual(["G1"]);
    expect(findGroup(after, "G1")?.title).toBe("new");
    // The children of the changed group are those of the change's result, untouched.
    expect(findGroup(after, "G1")?.children).toBe(findGroup(before, "G1")?.children);
    expect(groupItem(after, "G3")).not.toBe(groupItem(before, "G3"));
    expect(rowItemsNotShared(before, after)).toEqual([]);
  });

  it("finds a nested group and leaves an unknown id's tree with the same content", () => {
    const before = board();
    expect(findGroup(mapGroup(before, "G2", retitle), "G2")?.title).toBe("new");
    expect(shape(mapGroup(before, "nope", retitle))).toBe(shape(before));
  });
});

describe("removal", () => {
  it.each([
    ["a root row", withoutRow, "a", "G1[b G2[c d] e] f G3+[g]"],
    ["a row two levels down", withoutRow, "c", "a G1[b G2[d] e] f G3+[g]"],
    ["a row in a collapsed group", withoutRow, "g", "a G1[b G2[c d] e] f G3+[]"],
    ["a group with its rows and groups", withoutGroup, "G1", "a f G3+[g]"],
    ["a nested group with its rows", withoutGroup, "G2", "a G1[b e] f G3+[g]"],
    ["nothing for a group id given as a row", withoutRow, "G2", "a G1[b G2[c d] e] f G3+[g]"],
    ["nothing for a row id given as a group", withoutGroup, "a", "a G1[b G2[c d] e] f G3+[g]"],
  ])("removes %s", (_name, remove, id, expected) => {
    const before = board();
    const after = remove(before, id);
    expect(shape(after)).toBe(expected);
    expect(rowItemsNotShared(before, after)).toEqual([]);
  });

  it("removes every row with the id", () => {
    expect(
      shape(
        withoutRow(deepFreeze([titledRow("x"), group("G", [titledRow("x"), titledRow("y")])]), "x"),
      ),
    ).toBe("G[y]");
  });
});

describe("insertAfter", () => {
  it.each([
    ["a root row", "a", "a N G1[b G2[c d] e] f G3+[g]"],
    ["a group, in the group's own list", "G2", "a G1[b G2[c d] N e] f G3+[g]"],
    ["a row two levels down", "d", "a G1[b G2[c d N] e] f G3+[g]"],
    [
      "the last row of a collapsed group, which stays collapsed",
      "g",
      "a G1[b G2[c d] e] f G3+[g N]",
    ],
    ["nothing when there is no anchor", "zz", "a G1[b G2[c d] e] f G3+[g]"],
  ])("places the item after %s", (_name, anchor, expected) => {
    const before = board();
    const after = insertAfter(before, anchor, titledRow("N"));
    expect(shape(after)).toBe(expected);
    expect(rowItemsNotShared(before, after)).toEqual(expected.includes("N") ? ["N"] : []);
  });

  it("makes nothing anew below the anchor's list", () => {
    const before = board();
    const after = insertAfter(before, "f", titledRow("N"));
    expect(groupItem(after, "G1")).toBe(groupItem(before, "G1"));
    expect(groupItem(after, "G3")).toBe(groupItem(before, "G3"));
  });
});

describe("takeItem", () => {
  it.each([
    ["a root row", "f", "a G1[b G2[c d] e] G3+[g]"],
    ["a nested row", "c", "a G1[b G2[d] e] f G3+[g]"],
    ["a group with its contents", "G2", "a G1[b e] f G3+[g]"],
  ])("takes out %s and gives it back", (_name, id, expected) => {
    const before = board();
    const taken = takeItem(before, id)!;
    expect(shape(taken.items)).toBe(expected);
    expect(taken.item).toBe(groupItem(before, id));
  });

  it("makes anew only the lists and groups on the path to the item", () => {
    const before = board();
    const { items: after } = takeItem(before, "c")!;
    expect(groupItem(after, "G1")).not.toBe(groupItem(before, "G1"));
    expect(groupItem(after, "G2")).not.toBe(groupItem(before, "G2"));
    expect(groupItem(after, "G3")).toBe(groupItem(before, "G3"));
    expect(rowItemsNotShared(before, after)).toEqual([]);
  });

  it("gives nothing for an id that is nowhere", () => {
    expect(takeItem(board(), "zz")).toBeUndefined();
    expect(takeItem([], "a")).toBeUndefined();
  });
});

describe("insertAt", () => {
  it.each([
    ["the front of the root list", "root", 0, "N a G1[b G2[c d] e] f G3+[g] E[]"],
    ["past the end of the root list", "root", 99, "a G1[b G2[c d] e] f G3+[g] E[] N"],
    ["the middle of a group", "G1", 1, "a G1[b N G2[c d] e] f G3+[g] E[]"],
    ["past the end of a nested group", "G2", 5, "a G1[b G2[c d N] e] f G3+[g] E[]"],
    ["a collapsed group, which opens", "G3", 0, "a G1[b G2[c d] e] f G3[N g] E[]"],
    ["an empty group", "E", 3, "a G1[b G2[c d] e] f G3+[g] E[N]"],
  ])("places the item at %s", (_name, container, index, expected) => {
    const before = deepFreeze([...board(), group("E")]);
    const after = insertAt(before, container, index, titledRow("N"));
    expect(shape(after)).toBe(expected);
    expect(rowItemsNotShared(before, after)).toEqual(["N"]);
  });

  it("treats a negative index as the front", () => {
    expect(
      shape(insertAt(deepFreeze([titledRow("a"), titledRow("b")]), "root", -1, titledRow("N"))),
    ).toBe("N a b");
  });

  it("moves an item together with takeItem", () => {
    const before = board();
    const { items, item } = takeItem(before, "G2")!;
    const after = insertAt(items, "root", 0, item);
    expect(shape(after)).toBe("G2[c d] a G1[b e] f G3+[g]");
    expect(after[0]).toBe(item);
    expect(rowItemsNotShared(before, after)).toEqual([]);
  });
});
