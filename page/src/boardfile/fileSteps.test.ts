import type { AppData } from "../model";
import { FakeBoardFileHost } from "../test/fakeBoardFileHost";
import { defaultAppData } from "../model";
import { serializeAppData } from "./boardFileForm";
import { scanJsonText } from "./jsonText";
import { MAX_KEPT_DEPTH } from "./readBoardFile";
import { keepAsideStep, keepCopyStep, readStep, writeStep } from "./fileSteps";
import type { CopyReason } from "./machine";
import { backupFileName, foundFileName, unsavedFileName } from "./sideFiles";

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

describe("readStep", () => {
  it.each<{ name: string; file: Uint8Array; values: unknown; because: CopyReason | null }>([
    {
      name: "every member",
      file: json(allMembers),
      values: allMembers,
      because: null,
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
      because: "repaired",
    },
    {
      name: "rowScale 1.4",
      file: json({ rowScale: 1.4 }),
      values: { rowScale: 1.4 },
      because: null,
    },
    { name: "an empty object", file: json({}), values: {}, because: null },
    {
      name: "members of the wrong type",
      file: json({ appTitle: 7, theme: "Dark", rowScale: "1", dropShadowsEnabled: 1 }),
      values: {},
      because: "repaired",
    },
    {
      name: "a member that is null",
      file: json({ appTitle: null, rowScale: 1.2 }),
      values: { rowScale: 1.2 },
      because: "repaired",
    },
    {
      name: "a top-level member the page does not keep",
      file: json({ ...allMembers, sync: { token: "x" } }),
      values: allMembers,
      because: "repaired",
    },
    {
      name: "items not a list",
      file: json({ appTitle: "Kept", items: { a: 1 }, theme: "dark" }),
      values: { appTitle: "Kept", theme: "dark" },
      because: "unusable",
    },
    {
      name: "items null",
      file: json({ items: null }),
      values: {},
      because: "unusable",
    },
    {
      name: "elements that are no board item among well-formed ones, also inside a group",
      file: json({
        items: [
          goodRow,
          { kind: "rows", row: goodRow.row },
          { kind: "row" },
          "text",
          null,
          { kind: "group", group: { ...goodGroup.group, id: "g2", children: [{ kind: "group" }] } },
        ],
      }),
      values: {
        items: [goodRow, { kind: "group", group: { ...goodGroup.group, id: "g2", children: [] } }],
      },
      because: "repaired",
    },
    {
      // 1e400 reads as Infinity, which a save would write as null.
      name: "a number too large for a double in a member the page does not use",
      file: utf8(JSON.stringify({ items: [goodRow] }).replace('"extra":1', '"extra":1e400')),
      values: { items: [{ ...goodRow, row: { ...goodRow.row, extra: Infinity } }] },
      because: "repaired",
    },
    {
      name: "a row size too large for a double",
      file: utf8('{"rowScale": 1e400}'),
      values: { rowScale: 1.4 },
      because: "repaired",
    },
    ...[
      { name: "a duplicated title", text: '{"appTitle":"First","appTitle":"Second"}' },
      { name: "two items lists", text: '{"items":[],"items":[]}' },
      {
        name: "a name duplicated through an escape",
        text: '{"appTitle":"A","app\\u0054itle":"A"}',
      },
      { name: "-0", text: '{"rowScale":1,"items":[{"kind":"row","row":{"n":-0}}]}' },
      {
        name: "a whole number past 2^53",
        text: '{"items":[{"kind":"row","row":{"n":12345678901234567890}}]}',
      },
      { name: "1.0", text: '{"rowScale":1.0}' },
    ].map(({ name, text }) => ({
      name: `${name}: the parsed values, as a repair`,
      file: utf8(text),
      values: expect.any(Object),
      because: "repaired" as const,
    })),
    ...[
      { text: "0", rowScale: 0.85 },
      { text: "-1", rowScale: 0.85 },
      { text: "1e19", rowScale: 1.4 },
    ].map(({ text, rowScale }) => ({
      name: `a row size of ${text} goes to the slider's end`,
      file: utf8(`{"rowScale":${text}}`),
      values: { rowScale },
      because: "repaired" as const,
    })),
    {
      name: "a row named twice in one object of a row keeps the last, as a repair",
      file: utf8('{"items":[{"kind":"row","row":{"title":"a","title":"b"}}]}'),
      values: { items: [{ kind: "row", row: expect.objectContaining({ title: "b" }) }] },
      because: "repaired",
    },
    {
      name: "the same name in two objects is no repair",
      file: json({ appTitle: "A", items: [goodGroup] }),
      values: { appTitle: "A", items: [goodGroup] },
      because: null,
    },
    {
      name: "a byte-order mark",
      file: new Uint8Array([0xef, 0xbb, 0xbf, ...json({ appTitle: "BOM" })]),
      values: { appTitle: "BOM" },
      because: null,
    },
    {
      name: "bytes that are not UTF-8",
      file: new Uint8Array([...utf8('{"appTitle":"a'), 0xff, 0xc3, ...utf8('b"}')]),
      values: { appTitle: "a\ufffd\ufffdb" },
      because: "repaired",
    },
    {
      name: "not JSON",
      file: utf8('{"appTitle": "cut off'),
      values: {},
      because: "unusable",
    },
    { name: "an empty file", file: new Uint8Array(), values: {}, because: "unusable" },
    {
      name: "a list, not an object",
      file: json([allMembers]),
      values: {},
      because: "unusable",
    },
    { name: "null", file: utf8("null"), values: {}, because: "unusable" },
  ])("$name", async ({ file, values, because }) => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", file);

    expect(await readStep(host)).toEqual({ found: "bytes", bytes: file, values, because });
    expect(host.calls).toEqual(["exists app-data.json", "readFile app-data.json"]);
  });

  it("keeps the records it takes as they were read", async () => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", json({ items: [{ row: goodRow.row, kind: "row", x: [] }] }));
    const outcome = await readStep(host);
    expect(outcome.found === "bytes" && JSON.stringify(outcome.values.items)).toBe(
      JSON.stringify([{ row: goodRow.row, kind: "row", x: [] }]),
    );
  });

  it.each<{ name: string; fails: "exists" | "readFile" | null; outcome: unknown }>([
    { name: "no file", fails: null, outcome: { found: "nothing" } },
    {
      name: "the test fails",
      fails: "exists",
      outcome: { found: "failed", reason: "the board file could not be checked (exists failed)" },
    },
    {
      name: "the read fails",
      fails: "readFile",
      outcome: { found: "failed", reason: "the board file could not be read (readFile failed)" },
    },
  ])("answers $name", async ({ fails, outcome }) => {
    const host = new FakeBoardFileHost();
    if (fails !== null) {
      host.files.set("app-data.json", json(allMembers));
      host.failing.add(fails);
    }
    expect(await readStep(host)).toEqual(outcome);
  });
});

describe("values nested deeper than the board keeps", () => {
  it.each([
    // The document, the items list, the item and the row stand above the member.
    { name: "within the bound", depth: MAX_KEPT_DEPTH - 4, kept: true },
    { name: "one level past it", depth: MAX_KEPT_DEPTH - 3, kept: false },
    { name: "20,000 levels", depth: 20_000, kept: false },
  ])("$name: kept as read, or the part too deep left out as a repair", async ({ depth, kept }) => {
    const deep = "[".repeat(depth) + '"bottom"' + "]".repeat(depth);
    const row = JSON.stringify(goodRow.row).replace(/}$/, `,"deep":${deep}}`);
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", utf8(`{"items":[{"kind":"row","row":${row}}]}`));
    const outcome = await readStep(host);
    if (outcome.found !== "bytes") throw new Error("not read");
    expect(outcome.because).toBe(kept ? null : "repaired");
    const saved = serializeAppData({ ...defaultAppData(), ...outcome.values });
    expect(scanJsonText(saved).depth).toBe(kept ? depth + 4 : MAX_KEPT_DEPTH);
    expect(JSON.parse(saved).items[0].row.title).toBe(goodRow.row.title);
  });
});

describe("the files kept beside the board file", () => {
  it("are named with the UTC time", () => {
    expect(backupFileName(NOW)).toBe(BACKUP);
    expect(unsavedFileName(NOW)).toBe("app-data.unsaved-20261216T025156.123Z.json");
    expect(foundFileName(NOW)).toBe("app-data.found-20261216T025156.123Z.json");
  });

  it.each<{ because: CopyReason; name: string }>([
    { because: "repaired", name: BACKUP },
    { because: "unusable", name: BACKUP },
    { because: "found", name: "app-data.found-20261216T025156.123Z.json" },
  ])(
    "a copy kept because $because is $name, and never replaces a file",
    async ({ because, name }) => {
      const host = new FakeBoardFileHost();
      const bytes = utf8("{oops");
      expect(await keepCopyStep(host, bytes, because, () => NOW)).toEqual({ on: "copyMade", name });
      expect(host.files.get(name)).toEqual(bytes);
      expect(await keepCopyStep(host, utf8("other"), because, () => NOW)).toEqual({
        on: "copyFailed",
        reason: "file exists",
      });
      expect(host.files.get(name)).toEqual(bytes);
    },
  );

  it("keeps the board aside in a new file, then in that same file again", async () => {
    const host = new FakeBoardFileHost();
    const board = { ...data, appTitle: "mine" };
    const first = await keepAsideStep(host, board, null, () => NOW);
    const name = "app-data.unsaved-20261216T025156.123Z.json";
    expect(first).toEqual({ on: "asideMade", name, board });
    const later = { ...data, appTitle: "mine, later" };
    expect(await keepAsideStep(host, later, name)).toEqual({ on: "asideMade", name, board: later });
    expect(JSON.parse(host.text(name)!).appTitle).toBe("mine, later");
    expect(host.files.size).toBe(1);
  });
});

const data: AppData = {
  appTitle: "Ä",
  items: [],
  theme: "light",
  rowScale: 1,
  dropShadowsEnabled: false,
};

describe("writeStep", () => {
  it("checks the file, creates the folder, then writes UTF-8 without a byte-order mark", async () => {
    const host = new FakeBoardFileHost();
    const event = await writeStep(host, data, null);
    const bytes = host.files.get("app-data.json")!;
    expect(event).toEqual({ on: "written", board: data, bytes });
    expect(host.calls).toEqual([
      "exists app-data.json",
      "createDataFolder",
      "writeFile app-data.json",
    ]);
    expect([...bytes.slice(0, 18)]).toEqual([...utf8('{\n  "appTitle": "'), 0xc3]);
  });

  it.each<{ name: string; onDisk: string | null; expect: string | null; found: boolean }>([
    { name: "the file it last wrote", onDisk: "{}", expect: "{}", found: false },
    { name: "no file, as expected", onDisk: null, expect: null, found: false },
    {
      name: "no file where one was: removed by another program",
      onDisk: null,
      expect: "{}",
      found: false,
    },
    { name: "a file where none was", onDisk: '{"appTitle":"x"}', expect: null, found: true },
    { name: "other bytes of the same length", onDisk: "[]", expect: "{}", found: true },
    { name: "a longer file", onDisk: "{} ", expect: "{}", found: true },
  ])("finding $name, writes or answers what it found", async ({ onDisk, expect: known, found }) => {
    const host = new FakeBoardFileHost();
    if (onDisk !== null) host.files.set("app-data.json", utf8(onDisk));
    const event = await writeStep(host, data, known === null ? null : utf8(known));
    if (found) {
      expect(event).toEqual({ on: "foundChanged", bytes: utf8(onDisk!) });
      expect(host.text("app-data.json")).toBe(onDisk);
    } else {
      expect(event).toMatchObject({ on: "written" });
      expect(JSON.parse(host.text("app-data.json")!).appTitle).toBe("Ä");
    }
  });

  it.each([
    { fails: "createDataFolder", outcome: { on: "written" } },
    {
      fails: "writeFile",
      outcome: {
        on: "writeFailed",
        reason: "the board file could not be written (writeFile failed)",
      },
    },
    {
      fails: "exists",
      outcome: { on: "writeFailed", reason: "the board file could not be checked (exists failed)" },
    },
  ] as const)("tells what a failure of $fails left unwritten", async ({ fails, outcome }) => {
    const host = new FakeBoardFileHost();
    host.failing.add(fails);
    expect(await writeStep(host, data, null)).toMatchObject(outcome);
  });

  it("answers a board that cannot be turned into text as a failed write, and touches nothing", async () => {
    const host = new FakeBoardFileHost();
    const poisoned = {
      ...data,
      items: [
        {
          toJSON: () => {
            throw new RangeError("too deep");
          },
        },
      ],
    };
    expect(await writeStep(host, poisoned as unknown as AppData, null)).toEqual({
      on: "writeFailed",
      reason: "the board could not be turned into text (too deep)",
    });
    expect(host.calls).toEqual([]);
  });
});
