import { act, render } from "@testing-library/react";
import { StrictMode, useState } from "react";
import { defaultAppData, type BoardItem, type Theme } from "../model";
import { FakeBoardFileHost } from "./fakeBoardFileHost";
import { SAVE_DEBOUNCE_MS, useBoardFile } from "./useBoardFile";

type Setters = {
  setAppTitle(value: string): void;
  setTheme(value: Theme): void;
  setItems(value: readonly BoardItem[]): void;
  setRowScale(value: number): void;
};

/** A board view reduced to the state that the board file reads, recording every render. */
function mountBoard(host: FakeBoardFileHost) {
  const renders: Array<{ appTitle: string; loaded: boolean }> = [];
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
    useBoardFile(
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
  return { ...view, renders, setters };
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
});
