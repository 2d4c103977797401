import { repairItems } from "./readBoardFile";

const row = {
  id: "r1",
  type: "note",
  title: "",
  text: "milk",
  checked: false,
  color: null,
  linkKind: "url",
};
const rowItem = { kind: "row", row };
const group = { id: "g1", title: "G", color: "#22c55e", collapsed: true, children: [rowItem] };
const groupItem = { kind: "group", group };
const anyId = expect.stringMatching(
  /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$/,
);

function rowOf(id: string) {
  return { kind: "row", row: { ...row, id } };
}
function nest(id: string, children: unknown[]) {
  return { kind: "group", group: { ...group, id, children } };
}

describe("repairItems", () => {
  it.each<{ name: string; list: unknown[]; items: unknown[] }>([
    {
      name: "a row without linkKind takes url",
      list: [{ kind: "row", row: { ...row, linkKind: undefined } }],
      items: [rowItem],
    },
    {
      name: "ill-typed row fields take the values of a new row",
      list: [
        { kind: "row", row: { id: "r1", type: "table", title: 1, text: null, checked: "no" } },
      ],
      items: [
        {
          kind: "row",
          row: { ...row, type: "full", text: "" },
        },
      ],
    },
    {
      name: 'a group with "color": null takes the colour of its place and keeps its rows',
      list: [
        { kind: "group", group: { ...group, id: "g0", children: [] } },
        { kind: "group", group: { ...group, color: null } },
      ],
      items: [
        { kind: "group", group: { ...group, id: "g0", children: [] } },
        { kind: "group", group: { ...group, color: "#3b82f6" } },
      ],
    },
    {
      name: "a group without children gets an empty list",
      list: [{ kind: "group", group: { id: "g1", title: "G", color: "#22c55e", collapsed: true } }],
      items: [{ kind: "group", group: { ...group, children: [] } }],
    },
    {
      name: "a row without id gets a fresh one",
      list: [{ kind: "row", row: { ...row, id: undefined } }],
      items: [{ kind: "row", row: { ...row, id: anyId } }],
    },
    {
      name: "an empty or repeated id gets a fresh one, also in a group",
      list: [
        rowItem,
        { kind: "row", row: { ...row, id: "" } },
        { kind: "group", group: { ...group, id: "r1", children: [rowItem] } },
      ],
      items: [
        rowItem,
        { kind: "row", row: { ...row, id: anyId } },
        {
          kind: "group",
          group: { ...group, id: anyId, children: [{ kind: "row", row: { ...row, id: anyId } }] },
        },
      ],
    },
    {
      name: "what cannot be recognised is left out, at every depth",
      list: [
        { kind: "note", row },
        { kind: "row" },
        { kind: "row", row: [row] },
        { kind: "group", row },
        { row },
        "text",
        null,
        7,
        { kind: "group", group: { ...group, children: [{ kind: "group" }, rowItem] } },
      ],
      items: [groupItem],
    },
    {
      name: "groups below the second level are lifted to follow their group, in order, with their rows",
      list: [
        nest("a", [
          rowOf("a1"),
          nest("b", [rowOf("b1"), nest("c", [rowOf("c1"), nest("d", [rowOf("d1")])]), rowOf("b2")]),
          nest("e", [nest("f", [])]),
          rowOf("a2"),
        ]),
      ],
      items: [
        nest("a", [
          rowOf("a1"),
          nest("b", [rowOf("b1"), rowOf("b2")]),
          nest("c", [rowOf("c1")]),
          nest("d", [rowOf("d1")]),
          nest("e", []),
          nest("f", []),
          rowOf("a2"),
        ]),
      ],
    },
    {
      name: "a group without a list of children below the second level is lifted too",
      list: [
        nest("a", [nest("b", [rowOf("b1"), { kind: "group", group: { id: "c", title: "C" } }])]),
      ],
      items: [
        nest("a", [
          nest("b", [rowOf("b1")]),
          {
            kind: "group",
            group: { ...group, id: "c", title: "C", collapsed: false, children: [] },
          },
        ]),
      ],
    },
  ])("$name", ({ list, items }) => {
    const result = repairItems(list);
    expect(result).toEqual({ items, repaired: true });
    const ids = JSON.stringify(result.items).match(/"id":"[^"]*"/g);
    expect(new Set(ids).size).toBe(ids!.length);
  });

  it("keeps well-formed records as they were read, members it does not use included", () => {
    const list = [
      { extra: [1], row: { ...row, id: "r0", note: { a: "b" } }, kind: "row" },
      groupItem,
    ];
    const result = repairItems(list);
    expect(result.repaired).toBe(false);
    expect(result.items[0]).toBe(list[0]);
    expect(result.items[1]).toBe(groupItem);
  });

  it("puts a mended record's own fields first, in their order, and keeps the others after them", () => {
    const list = JSON.parse(
      '[{"kind":"row","row":{"text":"t","later":1,"id":"r1","__proto__":2}}]',
    );
    const mended = repairItems(list).items[0] as unknown as { row: Record<string, unknown> };
    expect(Object.keys(mended.row)).toEqual([
      "id",
      "type",
      "title",
      "text",
      "checked",
      "color",
      "linkKind",
      "later",
      "__proto__",
    ]);
    expect(Object.getPrototypeOf(mended.row)).toBe(Object.prototype);
  });

  it("counts a kept record holding a number beyond a double as repaired, at any depth", () => {
    const inGroup = JSON.parse(
      '[{"kind":"group","group":{"id":"g","title":"","color":"#22c55e","collapsed":false,' +
        '"children":[],"size":[1e400]}}]',
    );
    expect(repairItems(inGroup).repaired).toBe(true);
    const inChild = [
      { kind: "group", group: { ...group, children: [{ ...rowItem, n: -Infinity }] } },
    ];
    expect(repairItems(inChild).repaired).toBe(true);
  });

  it("reads groups nested thousands deep into two levels without losing a row", () => {
    // Written as the file brings it: JSON.stringify itself overflows on such a tree. Each group
    // is opened with its own row, the next group follows as its second child, and all of them
    // are closed at the end.
    const opened: string[] = [];
    for (let depth = 0; depth < 2000; depth++) {
      opened.push(JSON.stringify(nest(`g${depth}`, [rowOf(`r${depth}`)])).replace(/\]\}\}$/, ""));
    }
    const text = `[${opened.join(",")},${JSON.stringify(rowOf("r2000"))}${"]}}".repeat(2000)}]`;
    const { items, repaired } = repairItems(JSON.parse(text));
    expect(repaired).toBe(true);
    expect(items).toHaveLength(1);
    const [root] = items as unknown as Array<{ group: { children: Array<Record<string, any>> } }>;
    const second = root.group.children.filter((child) => child.kind === "group");
    expect(second).toHaveLength(1999);
    expect(second.every((child) => child.group.children.every((c: any) => c.kind === "row"))).toBe(
      true,
    );
    expect(JSON.stringify(items).match(/"id":"r\d+"/g)).toHaveLength(2001);
  });

  it("looks through members it does not use however deep they nest", () => {
    let deep: unknown = 1;
    for (let i = 0; i < 20_000; i++) deep = [deep];
    expect(repairItems([{ kind: "row", row: { ...row, deep } }]).repaired).toBe(false);
  });
});
