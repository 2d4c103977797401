import type { AppData } from "../model";
import { backupFileName, loadAppData, saveNow, Saving } from "./boardFile";
import { FakeBoardFileHost } from "./fakeBoardFileHost";

const NOW = new Date(Date.UTC(2026, 11, 16, 2, 51, 56, 123));
const BACKUP = "app-data.corrupt-20261216T025156.123Z.json";
const utf8 = (text: string) => new TextEncoder().encode(text);
const json = (value: unknown) => utf8(JSON.stringify(value));

const goodRow = {
  kind: "row",
  row: {
    id: "r1",
    type: "checklist",
    title: "",
    text: "milk",
    checked: true,
    color: "#22c55e",
    linkKind: "url",
    extra: 1,
  },
};
const goodGroup = {
  kind: "group",
  group: { id: "g1", title: "G", color: "#8b5cf6", collapsed: false, children: [goodRow] },
};
const allMembers = {
  appTitle: "Shopping",
  items: [goodGroup],
  theme: "dark",
  rowScale: 1.25,
  dropShadowsEnabled: true,
};

describe("loadAppData", () => {
  it.each<{ name: string; file: Uint8Array; values: unknown; backedUp: boolean }>([
    {
      name: "every member",
      file: json(allMembers),
      values: allMembers,
      backedUp: false,
    },
    {
      name: 'a theme of "blue"',
      file: json({ ...allMembers, theme: "blue" }),
      values: {
        appTitle: "Shopping",
        items: allMembers.items,
        rowScale: 1.25,
        dropShadowsEnabled: true,
      },
      backedUp: false,
    },
    { name: "rowScale 3", file: json({ rowScale: 3 }), values: { rowScale: 3 }, backedUp: false },
    {
      name: "members of the wrong type",
      file: json({ appTitle: 7, theme: "Dark", rowScale: "1", dropShadowsEnabled: 1, extra: true }),
      values: {},
      backedUp: false,
    },
    {
      name: "items not a list",
      file: json({ appTitle: "Kept", items: { a: 1 }, theme: "dark" }),
      values: { appTitle: "Kept", theme: "dark" },
      backedUp: true,
    },
    {
      name: "items null",
      file: json({ items: null }),
      values: {},
      backedUp: true,
    },
    {
      name: "ill-formed elements among well-formed ones, also inside a group",
      file: json({
        items: [
          goodRow,
          { kind: "rows", row: goodRow.row },
          { kind: "row" },
          { kind: "group", group: { ...goodGroup.group, children: undefined } },
          "text",
          null,
          { kind: "row", row: { ...goodRow.row, checked: "yes" } },
          { kind: "group", group: { ...goodGroup.group, children: [goodRow, { kind: "group" }] } },
        ],
      }),
      values: { items: [goodRow, goodGroup] },
      backedUp: true,
    },
    {
      name: "a byte-order mark",
      file: new Uint8Array([0xef, 0xbb, 0xbf, ...json({ appTitle: "BOM" })]),
      values: { appTitle: "BOM" },
      backedUp: false,
    },
    {
      name: "bytes that are not UTF-8",
      file: new Uint8Array([...utf8('{"appTitle":"a'), 0xff, 0xc3, ...utf8('b"}')]),
      values: { appTitle: "a\ufffd\ufffdb" },
      backedUp: true,
    },
    { name: "not JSON", file: utf8('{"appTitle": "cut off'), values: {}, backedUp: true },
    { name: "an empty file", file: new Uint8Array(), values: {}, backedUp: true },
    { name: "a list, not an object", file: json([allMembers]), values: {}, backedUp: true },
    { name: "null", file: utf8("null"), values: {}, backedUp: true },
  ])("$name", async ({ file, values, backedUp }) => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", file);

    const outcome = await loadAppData(host, () => NOW);

    expect(outcome).toEqual({ values, saving: Saving.Allowed });
    expect(host.files.get("app-data.json")).toEqual(file);
    if (backedUp) {
      expect(host.files.get(BACKUP)).toEqual(file);
    } else {
      expect([...host.files.keys()]).toEqual(["app-data.json"]);
    }
  });

  it("keeps the records it takes as they were read", async () => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", json({ items: [{ row: goodRow.row, kind: "row", x: [] }] }));
    const { values } = await loadAppData(host, () => NOW);
    expect(JSON.stringify(values.items)).toBe(
      JSON.stringify([{ row: goodRow.row, kind: "row", x: [] }]),
    );
  });

  it("without a file asks nothing more and allows saving", async () => {
    const host = new FakeBoardFileHost();
    expect(await loadAppData(host)).toEqual({ values: {}, saving: Saving.Allowed });
    expect(host.calls).toEqual(["exists app-data.json"]);
  });

  it.each<{
    name: string;
    fails: "exists" | "readFile" | "writeFile";
    file: Uint8Array;
    values: Partial<AppData>;
  }>([
    { name: "the existence test fails", fails: "exists", file: json(allMembers), values: {} },
    { name: "the file cannot be read", fails: "readFile", file: json(allMembers), values: {} },
    {
      name: "the copy of a damaged file cannot be written",
      fails: "writeFile",
      file: json({ appTitle: "T", items: 5 }),
      values: { appTitle: "T" },
    },
  ])("holds saving when $name", async ({ fails, file, values }) => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", file);
    host.failing.add(fails);

    expect(await loadAppData(host, () => NOW)).toEqual({ values, saving: Saving.Held });
    expect([...host.files.keys()]).toEqual(["app-data.json"]);
  });

  it("never replaces an earlier copy", async () => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", utf8("second"));
    host.files.set(BACKUP, utf8("first"));
    expect((await loadAppData(host, () => NOW)).saving).toBe(Saving.Held);
    expect(host.text(BACKUP)).toBe("first");
  });
});

describe("backupFileName", () => {
  it("stamps the UTC time into a name beside the board file", () => {
    expect(backupFileName(NOW)).toBe(BACKUP);
  });
});

describe("saveNow", () => {
  const data: AppData = {
    appTitle: "Ä",
    items: [],
    theme: "light",
    rowScale: 1,
    dropShadowsEnabled: false,
  };

  it("creates the folder, then writes the record of the moment of writing", async () => {
    const host = new FakeBoardFileHost();
    let latest = data;
    host.held.add("createDataFolder");
    const saving = saveNow(host, () => latest);
    latest = { ...data, appTitle: "changed meanwhile" };
    host.release();
    await saving;

    expect(host.calls).toEqual(["createDataFolder", "writeFile app-data.json"]);
    expect(host.text("app-data.json")).toContain('"appTitle": "changed meanwhile"');
  });

  it("writes UTF-8 without a byte-order mark", async () => {
    const host = new FakeBoardFileHost();
    await saveNow(host, () => data);
    expect([...host.files.get("app-data.json")!.slice(0, 18)]).toEqual([
      ...new TextEncoder().encode('{\n  "appTitle": "'),
      0xc3,
    ]);
  });

  it.each(["createDataFolder", "writeFile"] as const)("drops a failure of %s", async (fails) => {
    const host = new FakeBoardFileHost();
    host.failing.add(fails);
    await expect(saveNow(host, () => data)).resolves.toBeUndefined();
    expect(host.calls).toEqual(["createDataFolder", "writeFile app-data.json"]);
  });
});
