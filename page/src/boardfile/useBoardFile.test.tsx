import { act, render } from "@testing-library/react";
import { StrictMode, useState } from "react";
import { defaultAppData, type BoardItem, type Theme } from "../model";
import { FakeBoardFileHost } from "../test/fakeBoardFileHost";
import { KeptBecause } from "./boardFile";
import { SAVE_DEBOUNCE_MS, useBoardFile, type BoardFileStatus } from "./useBoardFile";

type Setters = {
  setAppTitle(value: string): void;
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

  it("destroys the window without writing when closed before the load ended", async () => {
    const host = new FakeBoardFileHost();
    host.held.add("exists");
    mountBoard(host);
    await wait(0);
    await act(() => host.requestClose());

    expect(host.destroyed).toBe(true);
    expect(host.calls.filter((call) => call.startsWith("writeFile"))).toEqual([]);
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

  it("never writes over a board file that could not be read", async () => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", new TextEncoder().encode("{}"));
    host.failing.add("readFile");
    const { setters } = mountBoard(host);
    await wait(SAVE_DEBOUNCE_MS);
    await change(() => setters.setAppTitle("new"));
    await wait(SAVE_DEBOUNCE_MS);
    await act(() => host.requestClose());

    expect(host.writesOf("app-data.json")).toBe(0);
    expect(host.text("app-data.json")).toBe("{}");
    expect(host.destroyed).toBe(true);
  });

  it("tells why changes are not saved while a write fails, until one succeeds", async () => {
    const host = new FakeBoardFileHost();
    host.failing.add("writeFile");
    const { setters, status } = mountBoard(host);
    await wait(0);
    await wait(SAVE_DEBOUNCE_MS);
    expect(status.current).toEqual({
      notSaved: "the board file could not be written (writeFile failed)",
      kept: null,
    });

    host.failing.delete("writeFile");
    await change(() => setters.setAppTitle("again"));
    await wait(SAVE_DEBOUNCE_MS);
    expect(status.current).toEqual({ notSaved: null, kept: null });
    expect(saved(host).appTitle).toBe("again");
  });

  it("tries the unread file again at each save, and saves once a copy of it is made", async () => {
    const host = new FakeBoardFileHost();
    const file = new TextEncoder().encode('{"appTitle":"theirs"}');
    host.files.set("app-data.json", file);
    host.failing.add("readFile");
    vi.setSystemTime(Date.UTC(2026, 11, 16, 2, 51, 56, 123));
    const { setters, status } = mountBoard(host);
    await wait(0);
    await wait(SAVE_DEBOUNCE_MS);
    expect(status.current!.notSaved).toBe("the board file could not be read (readFile failed)");
    expect(host.text("app-data.json")).toBe('{"appTitle":"theirs"}');

    // Still locked at the next change: still held, and said so.
    await change(() => setters.setAppTitle("one"));
    await wait(SAVE_DEBOUNCE_MS);
    expect(host.calls.filter((call) => call === "readFile app-data.json")).toHaveLength(3);
    expect(host.writesOf("app-data.json")).toBe(0);
    expect(status.current!.notSaved).toMatch(/could not be read/);

    host.failing.delete("readFile");
    await change(() => setters.setAppTitle("two"));
    await wait(SAVE_DEBOUNCE_MS);
    const backup = "app-data.corrupt-20261216T025157.623Z.json";
    expect(host.files.get(backup)).toEqual(file);
    expect(saved(host).appTitle).toBe("two");
    expect(status.current).toEqual({
      notSaved: null,
      kept: { name: backup, because: KeptBecause.Unread },
    });

    // Saving goes on as usual from here: no more reads, no more copies.
    await change(() => setters.setAppTitle("three"));
    await wait(SAVE_DEBOUNCE_MS);
    expect(host.calls.filter((call) => call === "readFile app-data.json")).toHaveLength(4);
    expect([...host.files.keys()].sort()).toEqual([backup, "app-data.json"].sort());
    expect(saved(host).appTitle).toBe("three");
  });

  it("tries the unread file again before the closing save", async () => {
    const host = new FakeBoardFileHost();
    host.files.set("app-data.json", new TextEncoder().encode("{}"));
    host.failing.add("exists");
    const { setters } = mountBoard(host);
    await wait(SAVE_DEBOUNCE_MS);
    await change(() => setters.setAppTitle("closing"));
    host.failing.delete("exists");
    await act(() => host.requestClose());

    expect(host.calls.slice(-6)).toEqual([
      "exists app-data.json",
      "readFile app-data.json",
      expect.stringMatching(/^writeFile app-data\.corrupt-.*\.json$/),
      "createDataFolder",
      "writeFile app-data.json",
      "destroyWindow",
    ]);
    expect(saved(host).appTitle).toBe("closing");
    expect(host.destroyed).toBe(true);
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
    expect(status.current).toEqual({ notSaved: null, kept });
    await change(() => setters.setAppTitle("later"));
    await wait(SAVE_DEBOUNCE_MS);
    expect(status.current).toEqual({ notSaved: null, kept });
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
      notSaved: null,
      kept: { name: backup, because: KeptBecause.Repaired },
    });
    expect(saved(host)).toMatchObject({ appTitle: "kept!", items: [{ kind: "row" }] });
  });
});
