import type { AppData } from "../model";
import {
  backupFileName,
  KeptBecause,
  loadAppData,
  retryHeldFile,
  saveNow,
  Saving,
  unsavedFileName,
  type SavingHeld,
} from "./boardFile";
import { FakeBoardFileHost } from "../test/fakeBoardFileHost";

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
  it.each<{ name: string; file: Uint8Array; values: unknown; kept: KeptBecause | null }>([
    {
      name: "every member",
      file: json(allMembers),
      values: allMembers,
      kept: null,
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
      kept: KeptBecause.Repaired,
    },
    { name: "rowScale 3", file: json({ rowScale: 3 }), values: { rowScale: 3 }, kept: null },
    { name: "an empty object", file: json({}), values: {}, kept: null },
    {
      name: "members of the wrong type",
      file: json({ appTitle: 7, theme: "Dark", rowScale: "1", dropShadowsEnabled: 1 }),
      values: {},
      kept: KeptBecause.Repaired,
    },
    {
      name: "a member that is null",
      file: json({ appTitle: null, rowScale: 2 }),
      values: { rowScale: 2 },
      kept: KeptBecause.Repaired,
    },
    {
      name: "a top-level member the page does not keep",
      file: json({ ...allMembers, sync: { token: "x" } }),
      values: allMembers,
      kept: KeptBecause.Repaired,
    },
    {
      name: "items not a list",
      file: json({ appTitle: "Kept", items: { a: 1 }, theme: "dark" }),
      values: { appTitle: "Kept", theme: "dark" },
      kept: KeptBecause.Unusable,
    },
    {
      name: "items null",
      file: json({ items: null }),
      values: {},
      kept: KeptBecause.Unusable,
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
      kept: KeptBecause.Repaired,
    },
    {
      // 1e400 reads as Infinity, which a save would write as null.
      name: "a number too large for a double in a member the page does not use",
      file: utf8(JSON.stringify({ items: [goodRow] }).replace('"extra":1', '"extra":1e400')),
      values: { items: [{ ...goodRow, row: { ...goodRow.row, extra: Infinity } }] },
      kept: KeptBecause.Repaired,
    },
    {
      name: "a row size too large for a double",
      file: utf8('{"rowScale": 1e400}'),
      values: { rowScale: Infinity },
      kept: KeptBecause.Repaired,
    },
    {
      name: "a byte-order mark",
      file: new Uint8Array([0xef, 0xbb, 0xbf, ...json({ appTitle: "BOM" })]),
      values: { appTitle: "BOM" },
      kept: null,
    },
    {
      name: "bytes that are not UTF-8",
      file: new Uint8Array([...utf8('{"appTitle":"a'), 0xff, 0xc3, ...utf8('b"}')]),
      values: { appTitle: "a\ufffd\ufffdb" },
      kept: KeptBecause.Repaired,
    },
    {
      name: "not JSON",
      file: utf8('{"appTitle": "cut off'),
      values: {},
      kept: KeptBecause.Unusable,
    },
    { name: "an empty file", file: new Uint8Array(), values: {}, kept: KeptBecause.Unusable },
    {
      name: "a list, not an object",
      file: json([allMembers]),
      values: {},
      kept: KeptBecause.Unusable,
    },
    { name: "null", file: utf8("null"), values: {}, kept: KeptBecause.Unusable },
  ])("$name", async ({ file, values, kept }) => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", file);

    const outcome = await loadAppData(host, () => NOW);

    expect(outcome).toEqual({
      values,
      saving: Saving.Allowed,
      kept: kept === null ? null : { name: BACKUP, because: kept },
    });
    expect(host.files.get("app-data.json")).toEqual(file);
    if (kept !== null) {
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
    expect(await loadAppData(host)).toEqual({ values: {}, saving: Saving.Allowed, kept: null });
    expect(host.calls).toEqual(["exists app-data.json"]);
  });

  it.each<{
    name: string;
    fails: "exists" | "readFile" | "writeFile";
    file: Uint8Array;
    values: Partial<AppData>;
    reason: string;
    keep: KeptBecause;
  }>([
    {
      name: "the existence test fails",
      fails: "exists",
      file: json(allMembers),
      values: {},
      reason: "the board file could not be checked (exists failed)",
      keep: KeptBecause.Unread,
    },
    {
      name: "the file cannot be read",
      fails: "readFile",
      file: json(allMembers),
      values: {},
      reason: "the board file could not be read (readFile failed)",
      keep: KeptBecause.Unread,
    },
    {
      name: "the copy of a damaged file cannot be written",
      fails: "writeFile",
      file: json({ appTitle: "T", items: 5 }),
      values: { appTitle: "T" },
      reason: "no copy of the board file could be made (writeFile failed)",
      keep: KeptBecause.Unusable,
    },
  ])("holds saving when $name", async ({ fails, file, values, reason, keep }) => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", file);
    host.failing.add(fails);

    expect(await loadAppData(host, () => NOW)).toEqual({
      values,
      saving: Saving.Held,
      reason,
      keep,
    });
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

describe("retryHeldFile", () => {
  const held = (keep: KeptBecause): SavingHeld => ({
    saving: Saving.Held,
    reason: "the board file could not be read (busy)",
    keep,
  });
  const changes: AppData = {
    appTitle: "mine",
    items: [],
    theme: "light",
    rowScale: 1,
    dropShadowsEnabled: false,
  };
  const UNSAVED = "app-data.unsaved-20261216T025156.123Z.json";

  it.each<{
    name: string;
    keep: KeptBecause;
    file: Uint8Array | null;
    changes: AppData | null;
    retry: unknown;
    /** The files beside the board file afterwards, with their text. */
    beside: Record<string, string>;
  }>([
    {
      name: "an unread file that now reads, with nothing changed: its board, no copies",
      keep: KeptBecause.Unread,
      file: json({ appTitle: "theirs" }),
      changes: null,
      retry: {
        state: { saving: Saving.Allowed, kept: null },
        values: { appTitle: "theirs" },
        unsaved: null,
      },
      beside: {},
    },
    {
      name: "an unread file that now reads, with changes: they are kept aside first",
      keep: KeptBecause.Unread,
      file: json({ appTitle: "theirs" }),
      changes,
      retry: {
        state: { saving: Saving.Allowed, kept: null },
        values: { appTitle: "theirs" },
        unsaved: UNSAVED,
      },
      beside: { [UNSAVED]: JSON.stringify(changes, null, 2) },
    },
    {
      name: "an unread file that now reads but needs repair: its board and a copy",
      keep: KeptBecause.Unread,
      file: json({ appTitle: "theirs", extra: 1 }),
      changes: null,
      retry: {
        state: { saving: Saving.Allowed, kept: { name: BACKUP, because: KeptBecause.Repaired } },
        values: { appTitle: "theirs" },
        unsaved: null,
      },
      beside: { [BACKUP]: '{"appTitle":"theirs","extra":1}' },
    },
    {
      name: "an unread file that now reads but is not JSON: a copy, and the board in use is saved",
      keep: KeptBecause.Unread,
      file: utf8("{"),
      changes,
      retry: {
        state: { saving: Saving.Allowed, kept: { name: BACKUP, because: KeptBecause.Unusable } },
        values: null,
        unsaved: null,
      },
      beside: { [BACKUP]: "{" },
    },
    {
      name: "a file whose copy was not made: copied as it now is, whatever it holds",
      keep: KeptBecause.Repaired,
      file: json(allMembers),
      changes,
      retry: {
        state: { saving: Saving.Allowed, kept: { name: BACKUP, because: KeptBecause.Repaired } },
        values: null,
        unsaved: null,
      },
      beside: { [BACKUP]: JSON.stringify(allMembers) },
    },
    {
      name: "a file that is gone: nothing to keep",
      keep: KeptBecause.Unread,
      file: null,
      changes,
      retry: { state: { saving: Saving.Allowed, kept: null }, values: null, unsaved: null },
      beside: {},
    },
  ])("$name", async ({ keep, file, changes, retry, beside }) => {
    const host = new FakeBoardFileHost();
    if (file) host.files.set("app-data.json", file);
    expect(
      await retryHeldFile(
        host,
        held(keep),
        () => changes,
        () => NOW,
      ),
    ).toEqual(retry);
    if (file) expect(host.files.get("app-data.json")).toEqual(file);
    const others = [...host.files.keys()].filter((name) => name !== "app-data.json");
    expect(Object.fromEntries(others.map((name) => [name, host.text(name)]))).toEqual(beside);
  });

  it.each<{
    name: string;
    keep: KeptBecause;
    fails: "exists" | "readFile" | RegExp;
    reason: RegExp;
  }>([
    { name: "exists fails", keep: KeptBecause.Repaired, fails: "exists", reason: /checked/ },
    { name: "the read fails", keep: KeptBecause.Unusable, fails: "readFile", reason: /read/ },
    { name: "the copy fails", keep: KeptBecause.Repaired, fails: /corrupt/, reason: /no copy/ },
    {
      name: "the changes cannot be kept aside",
      keep: KeptBecause.Unread,
      fails: /unsaved/,
      reason: /^the changes made meanwhile could not be kept aside \(No space/,
    },
  ])("stays held, for the reason it had, when $name", async ({ keep, fails, reason }) => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", utf8("{}"));
    if (typeof fails === "string") host.failing.add(fails);
    else host.refusedWrites.add(fails);
    const { state } = await retryHeldFile(
      host,
      held(keep),
      () => changes,
      () => NOW,
    );
    expect(state).toEqual({ saving: Saving.Held, reason: expect.stringMatching(reason), keep });
    expect([...host.files.keys()]).toEqual(["app-data.json"]);
  });
});

describe("the names of the files beside the board file", () => {
  it("stamp the UTC time", () => {
    expect(backupFileName(NOW)).toBe(BACKUP);
    expect(unsavedFileName(NOW)).toBe("app-data.unsaved-20261216T025156.123Z.json");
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
    expect(await saving).toEqual({ written: latest });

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

  it.each([
    { fails: "createDataFolder", outcome: { written: data } },
    {
      fails: "writeFile",
      outcome: { failed: "the board file could not be written (writeFile failed)" },
    },
  ] as const)("tells what a failure of $fails left unwritten", async ({ fails, outcome }) => {
    const host = new FakeBoardFileHost();
    host.failing.add(fails);
    await expect(saveNow(host, () => data)).resolves.toEqual(outcome);
    expect(host.calls).toEqual(["createDataFolder", "writeFile app-data.json"]);
  });

  it("answers a board that cannot be serialised as a failed save", async () => {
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
    await expect(saveNow(host, () => poisoned as unknown as AppData)).resolves.toEqual({
      failed: "the board file could not be written (too deep)",
    });
    expect(host.files.size).toBe(0);
  });
});
