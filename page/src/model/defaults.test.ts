import { defaultAppData, defaultBoard } from "./index";

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe("defaultBoard", () => {
  it("holds five full placeholder rows with fresh ids, fields in file order", () => {
    const board = defaultBoard();
    expect(board.map((item) => (item.kind === "row" ? item.row.title : null))).toEqual([
      "Section 1",
      "Section 2",
      "Section 3",
      "Section 4",
      "Section 5",
    ]);
    for (const item of board) {
      expect(Object.keys(item)).toEqual(["kind", "row"]);
      if (item.kind !== "row") throw new Error("not a row");
      expect(Object.keys(item.row)).toEqual([
        "id",
        "type",
        "title",
        "text",
        "checked",
        "color",
        "linkKind",
      ]);
      expect(item.row).toMatchObject({
        type: "full",
        text: "Placeholder content for this row...",
        checked: false,
        color: null,
        linkKind: "url",
      });
      expect(item.row.id).toMatch(UUID_V4);
    }
    const ids = new Set(
      [...board, ...defaultBoard()].map((i) => (i.kind === "row" ? i.row.id : "")),
    );
    expect(ids.size).toBe(10);
  });

  it("starts the document with the page's defaults in file order", () => {
    const data = defaultAppData();
    expect(Object.keys(data)).toEqual([
      "appTitle",
      "items",
      "theme",
      "rowScale",
      "dropShadowsEnabled",
    ]);
    expect(data).toMatchObject({
      appTitle: "Title",
      theme: "light",
      rowScale: 1,
      dropShadowsEnabled: false,
    });
    expect(data.items).toHaveLength(5);
  });
});
