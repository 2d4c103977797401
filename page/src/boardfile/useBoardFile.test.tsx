import { act, render } from "@testing-library/react";
import { StrictMode, useState } from "react";
import { defaultAppData, type BoardItem, type Theme } from "../model";
import { FakeBoardFileHost } from "../test/fakeBoardFileHost";
import type { BoardFileNotice } from "./machine";
import {
  CLOSE_WAIT_MS,
  HELD_RETRY_MS,
  READ_DEADLINE_MS,
  SAVE_DEBOUNCE_MS,
  useBoardFile,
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
  const status = { current: null as BoardFileNotice | null };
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
    ).notice;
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
const ALL_WELL: BoardFileNotice = { notSaved: null, closeHeld: null, unsaved: null, kept: [] };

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

    // The file is checked before the write: none is there, as none was at the load.
    expect(host.calls).toEqual([
      "exists app-data.json",
      "createDataFolder",
      "writeFile app-data.json",
      "destroyWindow",
    ]);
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
    const saves = () => host.calls.filter((call) => !/^(exists|readFile|listen)/.test(call));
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
      because: "repaired",
    };
    expect(status.current).toEqual({ ...ALL_WELL, kept: [kept] });
    await change(() => setters.setAppTitle("later"));
    await wait(SAVE_DEBOUNCE_MS);
    expect(status.current).toEqual({ ...ALL_WELL, kept: [kept] });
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
      kept: [{ name: backup, because: "repaired" }],
    });
    expect(saved(host)).toMatchObject({ appTitle: "kept!", items: [{ kind: "row" }] });
  });
});

type Step =
  /** The operation fails, or writes of the names that match are refused, until `heal`. */
  | ["fail", FakeOperation | RegExp]
  | ["heal"]
  /** Answers of the operation wait until `release`. */
  | ["hold", FakeOperation]
  | ["release"]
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
const SIDE_FILE = /^app-data\.(corrupt|unsaved|found)-\d{8}T\d{6}\.\d{3}Z\.json$/;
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
    /** Every file beside it, in the order made: a copy with its text, kept changes with their title. */
    beside?: Array<[string, string]>;
    /** The title the board shows at the end. */
    shown: string;
    notice?: Partial<Record<keyof BoardFileNotice, unknown>>;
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
      name: "a read that fails at start, an edit, then the read succeeds: the edit is kept beside, said at the first close",
      steps: [
        ["fail", "readFile"],
        ["wait", 0],
        ["edit", "mine"],
        ["wait", SAVE_DEBOUNCE_MS],
        ["heal"],
        ["edit", "mine!"],
        ["wait", SAVE_DEBOUNCE_MS],
        ["wait", SAVE_DEBOUNCE_MS],
        ["close", false],
        ["close", true],
      ],
      onDisk: "theirs",
      beside: [["unsaved", "mine!"]],
      shown: "theirs",
      notice: { unsaved: expect.stringMatching(/^app-data\.unsaved-/) },
    },
    {
      name: "a close 300 ms after a late read that kept edits aside is held with the notice naming the file",
      steps: [
        ["fail", "exists"],
        ["wait", 0],
        ["edit", "mine"],
        ["heal"],
        ["wait", HELD_RETRY_MS],
        ["wait", 300],
        ["close", false],
      ],
      onDisk: "theirs",
      beside: [["unsaved", "mine"]],
      shown: "theirs",
      notice: { unsaved: expect.stringMatching(/^app-data\.unsaved-/), closeHeld: "aside" },
    },
    {
      name: "the closing save's retry reads the file: shown, the edit kept beside, the close held once",
      steps: [["fail", "exists"], ["wait", 0], ["edit", "mine"], ["heal"], ["close", false]],
      onDisk: "theirs",
      beside: [["unsaved", "mine"]],
      shown: "theirs",
      notice: { unsaved: expect.any(String), closeHeld: "aside" },
    },
    {
      name: "a read that never succeeds, with an edit: the first close keeps the window, the second closes",
      steps: [
        ["fail", "exists"],
        ["wait", 0],
        ["edit", "mine"],
        ["wait", SAVE_DEBOUNCE_MS],
        ["close", false],
        ["close", true],
      ],
      onDisk: "theirs",
      shown: "mine",
      notice: { notSaved: "the board file could not be checked (exists failed)" },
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
        ["wait", 0],
        ["edit", "mine"],
        ["wait", SAVE_DEBOUNCE_MS],
        ["heal"],
        ["fail", /unsaved/],
        ["wait", HELD_RETRY_MS],
        ["close", false],
      ],
      onDisk: "theirs",
      shown: "mine",
      notice: {
        notSaved: expect.stringMatching(/^the changes made meanwhile could not be kept aside/),
        closeHeld: "unsaved",
      },
    },
    {
      name: "the read succeeds again on a file damaged meanwhile: it is copied, the board in use saved",
      steps: [
        ["fail", "readFile"],
        ["wait", 0],
        ["edit", "mine"],
        ["heal"],
        ["replace", "{oops"],
        ["wait", SAVE_DEBOUNCE_MS],
      ],
      onDisk: "mine",
      beside: [["corrupt", "{oops"]],
      shown: "mine",
      notice: { kept: [{ name: expect.any(String), because: "unusable" }] },
    },
    {
      name: "an edit during a retry's copy: one copy, the board in use written after it",
      steps: [
        ["fail", "readFile"],
        ["wait", 0],
        ["heal"],
        ["replace", "{oops"],
        ["hold", "writeFile"],
        ["wait", HELD_RETRY_MS],
        ["edit", "mine"],
        ["release"],
        ["wait", SAVE_DEBOUNCE_MS],
      ],
      onDisk: "mine",
      beside: [["corrupt", "{oops"]],
      shown: "mine",
      notice: { kept: [{ name: expect.any(String), because: "unusable" }] },
    },
    {
      name: "a full disk with an edit: the first close keeps the window, the second closes",
      steps: [
        ["fail", /^app-data\.json$/],
        ["wait", 0],
        ["edit", "mine"],
        ["wait", SAVE_DEBOUNCE_MS],
        ["close", false],
        ["close", true],
      ],
      onDisk: "theirs",
      shown: "mine",
      notice: { notSaved: expect.stringMatching(/could not be written \(No space/) },
    },
    {
      name: "a full disk, then space freed with no further edit: the write is tried again and lands",
      steps: [
        ["fail", /^app-data\.json$/],
        ["wait", 0],
        ["edit", "mine"],
        ["wait", SAVE_DEBOUNCE_MS],
        ["heal"],
        ["wait", HELD_RETRY_MS],
      ],
      onDisk: "mine",
      shown: "mine",
    },
    {
      name: "a full disk and no edit: the closing write fails, and the window closes at once",
      steps: [
        ["fail", /^app-data\.json$/],
        ["wait", 0],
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
      ],
      onDisk: "theirs",
      shown: "mine",
      notice: { notSaved: expect.stringMatching(/could not be written/), closeHeld: "unsaved" },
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
      name: "a board that cannot be turned into text, closed: the window stays once",
      steps: [["wait", SAVE_DEBOUNCE_MS], ["poison"], ["close", false]],
      onDisk: "theirs",
      shown: "theirs",
      notice: {
        notSaved: "the board could not be turned into text (Maximum call stack size exceeded)",
        closeHeld: "unsaved",
      },
    },
    {
      name: "a file replaced by another program: kept as found, byte for byte, then written over",
      steps: [
        ["wait", SAVE_DEBOUNCE_MS],
        ["replace", '{"appTitle":"restored"}'],
        ["edit", "mine"],
        ["wait", SAVE_DEBOUNCE_MS],
      ],
      onDisk: "mine",
      beside: [["found", '{"appTitle":"restored"}']],
      shown: "mine",
      notice: { kept: [{ name: expect.stringMatching(/^app-data\.found-/), because: "found" }] },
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
        ["wait", SAVE_DEBOUNCE_MS],
      ],
      onDisk: "fixed",
      beside: [["corrupt", '{"appTitle":"fixed","items":[{"kind":"row","row":{}}]}']],
      shown: "fixed",
      notice: { kept: [{ name: expect.any(String), because: "repaired" }] },
    },
  ])("$name", async ({ file = THEIRS, steps, onDisk, beside = [], shown, notice = {} }) => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", new TextEncoder().encode(file));
    let mounted: ReturnType<typeof mountBoard> | null = null;
    const board = () => (mounted ??= mountBoard(host));
    const order: string[] = [];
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
        case "hold":
          host.held.add(step[1]);
          break;
        case "release":
          host.release();
          await wait(0);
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
      for (const name of host.files.keys()) if (!order.includes(name)) order.push(name);
    }
    const { renders, status } = board();
    await wait(0);

    expect(saved(host).appTitle).toBe(onDisk);
    const others = order.filter((name) => name !== "app-data.json");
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

  it("stops saying the file could not be read as soon as a late read has shown its board", async () => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", new TextEncoder().encode(THEIRS));
    host.failing.add("readFile");
    const { status, renders } = mountBoard(host);
    await wait(SAVE_DEBOUNCE_MS);
    expect(status.current!.notSaved).toMatch(/could not be read/);

    host.failing.clear();
    host.held.add("writeFile");
    await wait(HELD_RETRY_MS);
    expect(renders.at(-1)!.appTitle).toBe("theirs");
    expect(status.current).toEqual(ALL_WELL);

    host.failing.add("writeFile");
    host.release();
    await wait(SAVE_DEBOUNCE_MS);
    expect(status.current!.notSaved).toMatch(/could not be written/);
  });

  it("takes no host step while one is under way, and keeps an edit made during a held read", async () => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", new TextEncoder().encode(THEIRS));
    const { setters } = mountBoard(host);
    await wait(SAVE_DEBOUNCE_MS);
    host.held.add("readFile");
    await change(() => setters.setAppTitle("mine"));
    await wait(SAVE_DEBOUNCE_MS);
    await change(() => setters.setAppTitle("mine!"));
    await wait(SAVE_DEBOUNCE_MS);
    // The load's read and one write's check, which waits: the second save waits behind it.
    expect(host.calls.filter((call) => call.startsWith("readFile"))).toHaveLength(2);
    host.release();
    await wait(0);
    await wait(0);
    expect(saved(host).appTitle).toBe("mine!");
  });
});

describe("the first read's deadline", () => {
  it("counts a read that does not answer in time as not read, and takes its late answer", async () => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", new TextEncoder().encode(THEIRS));
    host.held.add("readFile");
    const { status, renders, setters } = mountBoard(host);
    await wait(READ_DEADLINE_MS - 1);
    expect(renders.at(-1)!.loaded).toBe(false);
    await wait(1);
    await wait(0);
    expect(renders.at(-1)).toEqual({ appTitle: "Title", loaded: true });
    expect(status.current!.notSaved).toBe(
      "the board file could not be read (no answer within 5 s)",
    );

    await change(() => setters.setAppTitle("mine"));
    await wait(SAVE_DEBOUNCE_MS);
    expect(host.writesOf("app-data.json")).toBe(0);
    host.release();
    await wait(0);
    await wait(0);
    expect(renders.at(-1)!.appTitle).toBe("theirs");
    const aside = [...host.files.keys()].filter((name) => name.startsWith("app-data.unsaved-"));
    expect(aside.map((name) => JSON.parse(host.text(name)!).appTitle)).toEqual(["mine"]);
    expect(host.text("app-data.json")).toBe(THEIRS);
  });
});

describe("a close that waits on a disk that does not answer", () => {
  it("says so after a while, and the next close request discards the changes", async () => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", new TextEncoder().encode(THEIRS));
    const { status, setters } = mountBoard(host);
    await wait(SAVE_DEBOUNCE_MS);
    host.held.add("writeFile");
    await change(() => setters.setAppTitle("mine"));
    let first = false;
    void host.requestClose().then(() => (first = true));
    await wait(CLOSE_WAIT_MS - 1);
    expect(status.current!.closeHeld).toBeNull();
    await wait(1);
    expect(first).toBe(true);
    expect(host.destroyed).toBe(false);
    expect(status.current!.closeHeld).toBe("silent");

    await act(() => host.requestClose());
    expect(host.destroyed).toBe(true);
  });
});
