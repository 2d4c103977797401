import { act, render } from "@testing-library/react";
import { StrictMode, useState } from "react";
import { defaultAppData, type BoardItem, type Theme } from "../model";
import { FakeBoardFileHost } from "../test/fakeBoardFileHost";
import { KeptBecause } from "./boardFile";
import {
  HELD_RETRY_MS,
  SAVE_DEBOUNCE_MS,
  useBoardFile,
  type BoardFileStatus,
} from "./useBoardFile";
import type { FakeOperation } from "../test/fakeBoardFileHost";

type Setters = {
  setAppTitle(value: string): void;
  setItems(value: readonly BoardItem[]): void;
  setTheme(value: Theme): void;
  setItems(value: readonly BoardItem[]): void;
  setRowScale(value: number): void;
};

/** A board view reduced to the state that the board file reads, recording every render. */
function mountBoard(host: FakeBoardFileHost) {
  const renders: Array<{ appTitle: string; loaded: boolean }> = [];
  const status = { current: null as BoardFileStatus | null };
  const setters = {} as Setters;
  function Board() {
    const initial = useState(defaultAppData)[0];
    const [appTitle, setAppTitle] = useState(initial.appTitle);
    const [items, setItems] = useState(initial.items);
    const [theme, setTheme] = useState(initial.theme);
    const [rowScale, setRowScale] = useState(initial.rowScale);
    const [dropShadowsEnabled, setDropShadowsEnabled] = useState(initial.dropShadowsEnabled);
    const [loaded, setLoaded] = useState(false);
    Object.assign(setters, { setAppTitle, setTheme, setItems, setRowScale });
    renders.push({ appTitle, loaded });
    status.current = useBoardFile(
      { appTitle, items, theme, rowScale, dropShadowsEnabled, loaded },
      { setAppTitle, setItems, setTheme, setRowScale, setDropShadowsEnabled, setLoaded },
      host,
    );
    return null;
  }
  const view = render(
    <StrictMode>
      <Board />
    </StrictMode>,
  );
  return { ...view, renders, setters, status };
}

// Renders that follow from host answers happen when the act scope ends, so wait(0) first to let
// the load finish before counting time from it.
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const change = (f: () => void) => act(f);
const saved = (host: FakeBoardFileHost) => JSON.parse(host.text("app-data.json")!);
const ALL_WELL = { notSaved: null, kept: null, unsaved: null, closeHeld: false };

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("useBoardFile", () => {
  it("saves the default board once, 500 ms after a load that found no file", async () => {
    const host = new FakeBoardFileHost();
    mountBoard(host);
    await wait(0);
    await wait(SAVE_DEBOUNCE_MS - 1);
    expect(host.writesOf("app-data.json")).toBe(0);
    await wait(1);

    expect(host.writesOf("app-data.json")).toBe(1);
    const board = saved(host);
    expect(Object.keys(board)).toEqual([
      "appTitle",
      "items",
      "theme",
      "rowScale",
      "dropShadowsEnabled",
    ]);
    expect(board.items.map((item: BoardItem) => item.kind === "row" && item.row.title)).toEqual([
      "Section 1",
      "Section 2",
      "Section 3",
      "Section 4",
      "Section 5",
    ]);
    await wait(5 * SAVE_DEBOUNCE_MS);
    expect(host.writesOf("app-data.json")).toBe(1);
  });

  it("writes once, 500 ms after the last of changes that come less than 500 ms apart", async () => {
    const host = new FakeBoardFileHost();
    const { setters } = mountBoard(host);
    await wait(0);
    await wait(SAVE_DEBOUNCE_MS);
    for (const title of ["T", "Ti", "Tit", "Titl"]) {
      await change(() => setters.setAppTitle(title));
      await wait(SAVE_DEBOUNCE_MS - 100);
    }
    expect(host.writesOf("app-data.json")).toBe(1);
    await wait(100);
    expect(host.writesOf("app-data.json")).toBe(2);
    expect(saved(host).appTitle).toBe("Titl");
  });

  it("applies the file and sets loaded in one render, over changes made before the load ended", async () => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", new TextEncoder().encode('{"appTitle":"From file"}'));
    host.held.add("readFile");
    const { renders, setters } = mountBoard(host);
    await change(() => {
      setters.setAppTitle("Typed early");
      setters.setTheme("dark");
    });
    host.release();
    await wait(0);

    expect(renders.at(-1)).toEqual({ appTitle: "From file", loaded: true });
    expect(renders.filter((r) => r.appTitle === "From file" && !r.loaded)).toEqual([]);
    expect(renders.filter((r) => r.loaded && r.appTitle !== "From file")).toEqual([]);
    await wait(SAVE_DEBOUNCE_MS);
    expect(saved(host)).toMatchObject({ appTitle: "From file", theme: "dark" });
  });

  it("subscribes to close requests while the load is still under way", async () => {
    const host = new FakeBoardFileHost();
    host.held.add("exists");
    mountBoard(host);
    await wait(0);
    expect(host.listeners).toBe(1);
  });

  it("on a close request saves the latest change, then destroys the window", async () => {
    const host = new FakeBoardFileHost();
    const { setters } = mountBoard(host);
    await wait(SAVE_DEBOUNCE_MS);
    await change(() => setters.setRowScale(1.2));
    await wait(100);
    host.calls.length = 0;
    await act(() => host.requestClose());

    expect(host.calls).toEqual(["createDataFolder", "writeFile app-data.json", "destroyWindow"]);
    expect(saved(host).rowScale).toBe(1.2);
    expect(host.destroyed).toBe(true);
  });

  it("starts the closing save only after the automatic save under way has been written", async () => {
    const host = new FakeBoardFileHost();
    const { setters } = mountBoard(host);
    await wait(0);
    host.held.add("writeFile");
    await wait(SAVE_DEBOUNCE_MS);
    await change(() => setters.setAppTitle("a longer title than before"));
    const saves = () => host.calls.filter((call) => !/^(exists|listen)/.test(call));
    const closing = host.requestClose();
    await wait(0);
    expect(saves()).toEqual(["createDataFolder", "writeFile app-data.json"]);

    host.release();
    await closing;
    expect(saves()).toEqual([
      "createDataFolder",
      "writeFile app-data.json",
      "createDataFolder",
      "writeFile app-data.json",
      "destroyWindow",
    ]);
    expect(saved(host).appTitle).toBe("a longer title than before");
  });

  it("writes an edit made while the closing save was being written too, then destroys the window", async () => {
    const host = new FakeBoardFileHost();
    const { setters, status } = mountBoard(host);
    await wait(SAVE_DEBOUNCE_MS);
    host.held.add("writeFile");
    const closing = host.requestClose();
    await wait(0);
    await change(() => setters.setAppTitle("typed as the window was closing"));
    host.release();
    await act(() => closing);

    expect(host.destroyed).toBe(true);
    expect(saved(host).appTitle).toBe("typed as the window was closing");
    expect(status.current).toEqual(ALL_WELL);
  });

  it.each([
    ["with nothing changed", null],
    ["with an edit made meanwhile", "typed while the file was not yet read"],
  ])(
    "destroys the window without writing when closed before the load ended, %s",
    async (_name, edit) => {
      const host = new FakeBoardFileHost();
      host.held.add("exists");
      const { setters, status } = mountBoard(host);
      await wait(0);
      if (edit !== null) await change(() => setters.setAppTitle(edit));
      await act(() => host.requestClose());

      expect(host.destroyed).toBe(true);
      expect(status.current).toEqual(ALL_WELL);
      expect(host.calls.filter((call) => call.startsWith("writeFile"))).toEqual([]);
    },
  );

  it("destroys the window at once on a close request between the load's end and its render", async () => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", new TextEncoder().encode('{"appTitle":"From file"}'));
    host.held.add("readFile");
    const { status } = mountBoard(host);
    await wait(0);
    host.release();
    for (let i = 0; i < 20; i++) await Promise.resolve();
    await act(() => host.requestClose());

    expect(host.destroyed).toBe(true);
    expect(status.current).toEqual(ALL_WELL);
  });

  it("keeps the window open when destroying fails, and tries again on the next request", async () => {
    const host = new FakeBoardFileHost();
    mountBoard(host);
    await wait(0);
    host.failing.add("destroyWindow");
    await act(() => host.requestClose());
    expect(host.destroyed).toBe(false);
    host.failing.delete("destroyWindow");
    await act(() => host.requestClose());
    expect(host.destroyed).toBe(true);
  });

  it("ends a subscription that answers after the view was torn down, and saves no more", async () => {
    const host = new FakeBoardFileHost();
    host.held.add("listen");
    const { unmount, setters } = mountBoard(host);
    await wait(0);
    await change(() => setters.setAppTitle("late"));
    unmount();
    host.release();
    await wait(2 * SAVE_DEBOUNCE_MS);

    expect(host.listeners).toBe(0);
    expect(host.writesOf("app-data.json")).toBe(0);
  });

  it("tells why changes are not saved while a write fails, until one succeeds", async () => {
    const host = new FakeBoardFileHost();
    host.failing.add("writeFile");
    const { setters, status } = mountBoard(host);
    await wait(0);
    await wait(SAVE_DEBOUNCE_MS);
    expect(status.current).toEqual({
      ...ALL_WELL,
      notSaved: "the board file could not be written (writeFile failed)",
    });

    host.failing.delete("writeFile");
    await change(() => setters.setAppTitle("again"));
    await wait(SAVE_DEBOUNCE_MS);
    expect(status.current).toEqual(ALL_WELL);
    expect(saved(host).appTitle).toBe("again");
  });

  it("tells once of the copy made of a repaired file, for the rest of the session", async () => {
    const host = new FakeBoardFileHost();
    host.files.set(
      "app-data.json",
      new TextEncoder().encode('{"items":[{"kind":"row","row":{}}]}'),
    );
    const { setters, status } = mountBoard(host);
    await wait(SAVE_DEBOUNCE_MS);
    const kept = {
      name: expect.stringMatching(/^app-data\.corrupt-/),
      because: KeptBecause.Repaired,
    };
    expect(status.current).toEqual({ ...ALL_WELL, kept });
    await change(() => setters.setAppTitle("later"));
    await wait(SAVE_DEBOUNCE_MS);
    expect(status.current).toEqual({ ...ALL_WELL, kept });
    expect([...host.files.keys()].filter((name) => name.includes("corrupt"))).toHaveLength(1);
  });

  it("makes the copy of a repaired file at a later save when it could not be made at the load", async () => {
    const host = new FakeBoardFileHost();
    const file = new TextEncoder().encode('{"appTitle":"kept","items":[{"kind":"row","row":{}}]}');
    host.files.set("app-data.json", file);
    host.failing.add("writeFile");
    const { setters, status } = mountBoard(host);
    await wait(0);
    await wait(SAVE_DEBOUNCE_MS);
    expect(status.current!.notSaved).toBe(
      "no copy of the board file could be made (writeFile failed)",
    );
    expect(host.files.get("app-data.json")).toEqual(file);

    host.failing.delete("writeFile");
    await change(() => setters.setAppTitle("kept!"));
    await wait(SAVE_DEBOUNCE_MS);
    const [backup] = [...host.files.keys()].filter((name) => name.includes("corrupt"));
    expect(host.files.get(backup)).toEqual(file);
    expect(status.current).toEqual({
      ...ALL_WELL,
      kept: { name: backup, because: KeptBecause.Repaired },
    });
    expect(saved(host)).toMatchObject({ appTitle: "kept!", items: [{ kind: "row" }] });
  });
});

type Step =
  /** The operation fails, or writes of the names that match are refused, until `heal`. */
  | ["fail", FakeOperation | RegExp]
  | ["heal"]
  | ["edit", string]
  /** Items that JSON cannot write, as a board too deep for the serialiser; `cure` ends it. */
  | ["poison"]
  | ["cure"]
  /** The board file on disk now holds this text. */
  | ["replace", string]
  | ["wait", number]
  /** A close request; whether the window is gone once the page has answered it. */
  | ["close", boolean];

const THEIRS = '{"appTitle":"theirs"}';
const SIDE_FILE = /^app-data\.(corrupt|unsaved)-\d{8}T\d{6}\.\d{3}Z\.json$/;
const poisoned = [
  {
    toJSON: () => {
      throw new RangeError("Maximum call stack size exceeded");
    },
  },
];

describe("the board file through every order of events", () => {
  it.each<{
    name: string;
    file?: string;
    steps: Step[];
    /** The title in app-data.json at the end. */
    onDisk: string;
    /** The files beside it: a copy with its text, kept changes with their title. */
    beside?: Array<[string, string]>;
    /** The title the board shows at the end. */
    shown: string;
    notice?: Partial<Record<keyof BoardFileStatus, unknown>>;
  }>([
    {
      name: "a read that fails at start and then succeeds, no edit: the file's board, nothing beside",
      steps: [
        ["fail", "readFile"],
        ["wait", SAVE_DEBOUNCE_MS],
        ["heal"],
        ["wait", HELD_RETRY_MS],
        ["wait", SAVE_DEBOUNCE_MS],
        ["close", true],
      ],
      onDisk: "theirs",
      shown: "theirs",
    },
    {
      name: "a read that fails at start, an edit, then the read succeeds: the edit is kept beside",
      steps: [
        ["fail", "readFile"],
        ["edit", "mine"],
        ["wait", SAVE_DEBOUNCE_MS],
        ["heal"],
        ["edit", "mine!"],
        ["wait", SAVE_DEBOUNCE_MS],
        ["wait", SAVE_DEBOUNCE_MS],
        ["close", true],
      ],
      onDisk: "theirs",
      beside: [["unsaved", "mine!"]],
      shown: "theirs",
      notice: { unsaved: expect.stringMatching(/^app-data\.unsaved-/) },
    },
    {
      name: "the closing save's retry reads the file: shown, the edit kept beside, the window closes",
      steps: [["fail", "exists"], ["edit", "mine"], ["heal"], ["close", true]],
      onDisk: "theirs",
      beside: [["unsaved", "mine"]],
      shown: "theirs",
      notice: { notSaved: expect.any(String), unsaved: expect.any(String) },
    },
    {
      name: "a read that never succeeds, with an edit: the first close keeps the window, the second closes",
      steps: [
        ["fail", "exists"],
        ["edit", "mine"],
        ["wait", SAVE_DEBOUNCE_MS],
        ["close", false],
        ["close", true],
      ],
      onDisk: "theirs",
      shown: "mine",
      notice: { notSaved: "the board file could not be checked (exists failed)", closeHeld: true },
    },
    {
      name: "a read that never succeeds, the board never changed: the window closes at once",
      steps: [
        ["fail", "readFile"],
        ["wait", SAVE_DEBOUNCE_MS + HELD_RETRY_MS],
        ["close", true],
      ],
      onDisk: "theirs",
      shown: "Title",
      notice: { notSaved: "the board file could not be read (readFile failed)" },
    },
    {
      name: "the read succeeds again but the edit cannot be kept beside: still held, nothing written",
      steps: [
        ["fail", "readFile"],
        ["edit", "mine"],
        ["wait", SAVE_DEBOUNCE_MS],
        ["heal"],
        ["fail", /unsaved/],
        ["wait", HELD_RETRY_MS],
        ["close", false],
        ["close", true],
      ],
      onDisk: "theirs",
      shown: "mine",
      notice: {
        notSaved: expect.stringMatching(/^the changes made meanwhile could not be kept aside/),
        closeHeld: true,
      },
    },
    {
      name: "the read succeeds again on a file damaged meanwhile: it is copied, the board in use saved",
      steps: [
        ["fail", "readFile"],
        ["edit", "mine"],
        ["heal"],
        ["replace", "{oops"],
        ["wait", SAVE_DEBOUNCE_MS],
      ],
      onDisk: "mine",
      beside: [["corrupt", "{oops"]],
      shown: "mine",
      notice: { kept: { name: expect.any(String), because: KeptBecause.Unusable } },
    },
    {
      name: "a full disk with an edit: the first close keeps the window, the second closes",
      steps: [
        ["fail", /^app-data\.json$/],
        ["wait", SAVE_DEBOUNCE_MS],
        ["edit", "mine"],
        ["wait", SAVE_DEBOUNCE_MS],
        ["close", false],
        ["close", true],
      ],
      onDisk: "theirs",
      shown: "mine",
      notice: {
        notSaved: expect.stringMatching(/could not be written \(No space/),
        closeHeld: true,
      },
    },
    {
      name: "a full disk and no edit: the window closes at once",
      steps: [
        ["fail", /^app-data\.json$/],
        ["wait", SAVE_DEBOUNCE_MS],
        ["close", true],
      ],
      onDisk: "theirs",
      shown: "theirs",
      notice: { notSaved: expect.stringMatching(/could not be written/) },
    },
    {
      name: "the closing save fails just after an edit: the window stays once",
      steps: [
        ["wait", SAVE_DEBOUNCE_MS],
        ["fail", "writeFile"],
        ["edit", "mine"],
        ["wait", 100],
        ["close", false],
        ["close", true],
      ],
      onDisk: "theirs",
      shown: "mine",
      notice: { notSaved: expect.stringMatching(/could not be written/), closeHeld: true },
    },
    {
      name: "a save that throws is a failed save, and the saves after it still run",
      steps: [
        ["wait", SAVE_DEBOUNCE_MS],
        ["poison"],
        ["wait", SAVE_DEBOUNCE_MS],
        ["cure"],
        ["edit", "mine"],
        ["wait", SAVE_DEBOUNCE_MS],
        ["close", true],
      ],
      onDisk: "mine",
      shown: "mine",
    },
    {
      name: "a board that cannot be written, closed: the window stays once, then closes",
      steps: [["wait", SAVE_DEBOUNCE_MS], ["poison"], ["close", false], ["close", true]],
      onDisk: "theirs",
      shown: "theirs",
      notice: {
        notSaved: "the board file could not be written (Maximum call stack size exceeded)",
        closeHeld: true,
      },
    },
    {
      name: "a repaired file whose copy failed, then a failed read: the copy is told of as a repair",
      file: '{"appTitle":"fixed","items":[{"kind":"row","row":{}}]}',
      steps: [
        ["fail", /corrupt/],
        ["wait", SAVE_DEBOUNCE_MS],
        ["heal"],
        ["fail", "readFile"],
        ["wait", HELD_RETRY_MS],
        ["heal"],
        ["wait", HELD_RETRY_MS],
      ],
      onDisk: "fixed",
      beside: [["corrupt", '{"appTitle":"fixed","items":[{"kind":"row","row":{}}]}']],
      shown: "fixed",
      notice: { kept: { name: expect.any(String), because: KeptBecause.Repaired } },
    },
  ])("$name", async ({ file = THEIRS, steps, onDisk, beside = [], shown, notice = {} }) => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", new TextEncoder().encode(file));
    let mounted: ReturnType<typeof mountBoard> | null = null;
    const board = () => (mounted ??= mountBoard(host));
    for (const [index, step] of steps.entries()) {
      // Failures set before the first other step are there from the start.
      if (step[0] !== "fail" || index > 0) board();
      switch (step[0]) {
        case "fail":
          if (step[1] instanceof RegExp) host.refusedWrites.add(step[1]);
          else host.failing.add(step[1]);
          break;
        case "heal":
          host.failing.clear();
          host.refusedWrites.clear();
          break;
        case "edit":
          await change(() => board().setters.setAppTitle(step[1]));
          break;
        case "poison":
          await change(() => board().setters.setItems(poisoned as never));
          break;
        case "cure":
          await change(() => board().setters.setItems([]));
          break;
        case "replace":
          host.files.set("app-data.json", new TextEncoder().encode(step[1]));
          break;
        case "wait":
          await wait(step[1]);
          break;
        case "close":
          await act(() => host.requestClose());
          expect(host.destroyed, `window gone after close request ${index}`).toBe(step[1]);
          break;
      }
    }
    const { renders, status } = board();
    await wait(0);

    expect(saved(host).appTitle).toBe(onDisk);
    const others = [...host.files.keys()].filter((name) => name !== "app-data.json");
    expect(others.every((name) => SIDE_FILE.test(name))).toBe(true);
    expect(
      others.map((name) => {
        const kind = SIDE_FILE.exec(name)![1];
        const text = host.text(name)!;
        return [kind, kind === "unsaved" ? JSON.parse(text).appTitle : text];
      }),
    ).toEqual(beside);
    expect(renders.at(-1)!.appTitle).toBe(shown);
    expect(status.current).toEqual({ ...ALL_WELL, ...notice });
  });

  it("keeps saying changes are not saved until the write after a successful retry has succeeded", async () => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", new TextEncoder().encode(THEIRS));
    host.failing.add("readFile");
    const { status, setters } = mountBoard(host);
    await wait(SAVE_DEBOUNCE_MS);
    const heldNotice = status.current!.notSaved;
    expect(heldNotice).toMatch(/could not be read/);

    host.failing.clear();
    host.held.add("writeFile");
    await wait(HELD_RETRY_MS);
    await wait(SAVE_DEBOUNCE_MS);
    expect(host.calls.at(-1)).toBe("writeFile app-data.json");
    expect(status.current!.notSaved).toBe(heldNotice);

    host.failing.add("writeFile");
    host.release();
    await wait(0);
    expect(status.current!.notSaved).toMatch(/could not be written/);
    host.failing.clear();
    await change(() => setters.setAppTitle("again"));
    await wait(SAVE_DEBOUNCE_MS);
    expect(status.current).toEqual(ALL_WELL);
    expect(saved(host).appTitle).toBe("again");
  });

  it.each([
    {
      name: "the changes made before the file was read are being kept aside",
      file: THEIRS,
      editFirst: true,
      heldWrite: /^writeFile app-data\.unsaved-/,
    },
    {
      name: "the copy of a file that needs repair is being made, nothing changed before",
      file: '{"appTitle":"theirs","extra":1}',
      editFirst: false,
      heldWrite: /^writeFile app-data\.corrupt-/,
    },
  ])(
    "keeps an edit made while $name, and shows the file's board once it is kept aside",
    async ({ file, editFirst, heldWrite }) => {
      const host = new FakeBoardFileHost();
      host.files.set("app-data.json", new TextEncoder().encode(file));
      host.failing.add("readFile");
      const { setters, renders, status } = mountBoard(host);
      if (editFirst) await change(() => setters.setAppTitle("mine"));
      await wait(SAVE_DEBOUNCE_MS);
      host.failing.clear();
      host.held.add("writeFile");
      await wait(HELD_RETRY_MS);
      expect(host.calls.at(-1)).toMatch(heldWrite);

      await change(() => setters.setAppTitle("mine, later"));
      host.release();
      await wait(0);
      expect(renders.at(-1)!.appTitle).toBe("mine, later");
      expect(host.text("app-data.json")).toBe(file);
      // The board in use is still shown, and no file kept aside holds its last edit yet.
      expect(status.current!.unsaved).toBeNull();

      // The edit restarted the automatic save, whose try keeps the newer board aside as well.
      await wait(SAVE_DEBOUNCE_MS);
      await wait(0);
      expect(renders.at(-1)!.appTitle).toBe("theirs");
      const kept = [...host.files.keys()]
        .filter((name) => name.startsWith("app-data.unsaved-"))
        .map((name) => JSON.parse(host.text(name)!).appTitle);
      expect(kept).toContain("mine, later");
      expect(JSON.parse(host.text(status.current!.unsaved!)!).appTitle).toBe("mine, later");
    },
  );

  it("closes on an edit made while the changes were being kept aside, the edit kept aside apart within the same millisecond", async () => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", new TextEncoder().encode(THEIRS));
    host.failing.add("readFile");
    const { setters } = mountBoard(host);
    await change(() => setters.setAppTitle("mine"));
    await wait(SAVE_DEBOUNCE_MS);
    host.failing.clear();
    host.held.add("writeFile");
    await wait(HELD_RETRY_MS);

    // The clock stands still: the closing try comes within the millisecond of the one under way.
    const closing = host.requestClose();
    await change(() => setters.setAppTitle("mine, later"));
    host.release();
    await act(() => closing);
    expect(host.destroyed).toBe(true);
    expect(host.text("app-data.json")).toBe(THEIRS);
    const kept = [...host.files.keys()]
      .filter((name) => SIDE_FILE.test(name))
      .map((name) => JSON.parse(host.text(name)!).appTitle);
    expect(kept).toEqual(["mine", "mine, later"]);
  });
});
