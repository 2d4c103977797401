import type { BoardItem } from "../model";
import { BoardHistory, HISTORY_LIMIT, historyKeyAction } from "./history";
import type { HistorySnapshot } from "./history";

// A history driven through its recorder the way the board view drives it, with a clock the
// test moves by hand.
function setup(start: HistorySnapshot = state("start")) {
  let now = 1_000_000;
  const history = new BoardHistory(() => now);
  let shown = start;
  history.record(false, shown);
  history.record(true, shown);
  return {
    history,
    get shown() {
      return shown;
    },
    /** A change of the board `ms` after the previous event, followed by its render. */
    change(title: string, ms = 1000) {
      now += ms;
      shown = { appTitle: title, items: shown.items.slice() };
      history.record(true, shown);
    },
    wait(ms: number) {
      now += ms;
    },
    /** Undo or redo, and the render of the restored state if it differs. */
    step(which: "undo" | "redo") {
      const restored = history[which]();
      if (restored && (restored.appTitle !== shown.appTitle || restored.items !== shown.items)) {
        shown = restored;
        history.record(true, shown);
      }
      return restored;
    },
  };
}

function state(appTitle: string, items: readonly BoardItem[] = []): HistorySnapshot {
  return { appTitle, items };
}

const titles = (stack: readonly HistorySnapshot[]) => stack.map((s) => s.appTitle);

describe("recording", () => {
  it.each([
    ["under the window", 599, ["start"]],
    ["exactly at the window", 600, ["start"]],
    ["over the window", 601, ["start", "a"]],
  ])("joins a change %s to the step before", (_name, gap, steps) => {
    const board = setup();
    board.change("a");
    board.change("ab", gap);
    expect(titles(board.history.undoStack)).toEqual(steps);
    expect(board.step("undo")?.appTitle).toBe(steps[steps.length - 1]);
  });

  it("slides the window: a long run of close changes is one step", () => {
    const board = setup();
    for (let i = 0; i < 20; i++) board.change(`t${i}`, 500);
    expect(titles(board.history.undoStack)).toEqual(["start"]);
    board.step("undo");
    expect(board.shown.appTitle).toBe("start");
  });

  it("keeps the newest 100 steps of 101 changes", () => {
    const board = setup();
    for (let i = 1; i <= 101; i++) board.change(`c${i}`);
    expect(board.history.undoStack).toHaveLength(HISTORY_LIMIT);
    for (let i = 0; i < 100; i++) board.step("undo");
    expect(board.shown.appTitle).toBe("c1");
    expect(board.step("undo")).toBeUndefined();
    expect(board.shown.appTitle).toBe("c1");
  });

  it("records nothing before the load and starts at the loaded board", () => {
    let now = 5000;
    const history = new BoardHistory(() => now);
    history.record(false, state("default"));
    history.record(false, state("typed before load"));
    now += 5000;
    history.record(true, state("loaded"));
    expect(history.undo()).toBeUndefined();
    expect(history.redo()).toBeUndefined();
    expect(history.currentSnapshot?.appTitle).toBe("loaded");
    now += 5000;
    history.record(true, state("first change"));
    expect(titles(history.undoStack)).toEqual(["loaded"]);
  });

  it("compares the items by identity, not content", () => {
    const items: BoardItem[] = [];
    const board = setup(state("t", items));
    board.history.record(true, state("t", items.slice()));
    expect(board.history.undoStack[0].items).toBe(items);
  });
});

describe("undo and redo", () => {
  it("walks back and forth through the steps", () => {
    const board = setup();
    board.change("a");
    board.change("b");
    board.step("undo");
    board.step("undo");
    expect(board.shown.appTitle).toBe("start");
    expect(titles(board.history.redoStack)).toEqual(["b", "a"]);
    board.step("redo");
    expect(board.shown.appTitle).toBe("a");
    board.step("redo");
    expect(board.shown.appTitle).toBe("b");
    expect(board.step("redo")).toBeUndefined();
    expect(titles(board.history.undoStack)).toEqual(["start", "a"]);
  });

  it("empties the redo list on any change after an undo", () => {
    const board = setup();
    board.change("a");
    board.change("b");
    board.step("undo");
    board.change("c");
    expect(board.history.redoStack).toEqual([]);
    expect(board.step("redo")).toBeUndefined();
    expect(board.shown.appTitle).toBe("c");
  });

  it("empties the redo list also on a change that joins a step", () => {
    const board = setup();
    board.change("a");
    board.step("undo");
    board.step("redo");
    board.change("ab", 10);
    board.change("abc", 10);
    expect(board.history.redoStack).toEqual([]);
  });

  it("makes a change right after an undo a step of its own", () => {
    const board = setup();
    board.change("a");
    board.change("b");
    board.step("undo");
    board.change("a2", 100);
    expect(titles(board.history.undoStack)).toEqual(["start", "a"]);
    board.step("undo");
    expect(board.shown.appTitle).toBe("a");
  });

  it("does not swallow the next change when a restore changed nothing", () => {
    // Title changed and changed back in one step: undoing it restores the shown state, so no
    // render follows, and the next change must still be recorded.
    const board = setup();
    const items = board.shown.items;
    board.history.record(true, state("other", items));
    board.history.record(true, state("start", items));
    expect(board.step("undo")).toEqual(state("start", items));
    board.change("after");
    expect(titles(board.history.undoStack)).toEqual(["start"]);
  });

  it("bounds the redo list at 100", () => {
    const board = setup();
    for (let i = 1; i <= 101; i++) board.change(`c${i}`);
    for (let i = 0; i < 100; i++) board.step("undo");
    expect(board.history.redoStack).toHaveLength(HISTORY_LIMIT);
    for (let i = 0; i < 100; i++) board.step("redo");
    expect(board.shown.appTitle).toBe("c101");
  });
});

describe("historyKeyAction", () => {
  const key = (
    k: string,
    mods: Partial<Record<"ctrlKey" | "metaKey" | "shiftKey", boolean>> = {},
  ) => historyKeyAction({ key: k, ctrlKey: false, metaKey: false, shiftKey: false, ...mods });

  it.each([
    ["Ctrl+Z", key("z", { ctrlKey: true }), "undo"],
    ["Meta+Z", key("z", { metaKey: true }), "undo"],
    ["Ctrl+Z with Caps Lock", key("Z", { ctrlKey: true }), "undo"],
    ["Ctrl+Shift+Z", key("Z", { ctrlKey: true, shiftKey: true }), "redo"],
    ["Ctrl+Shift+Z with Caps Lock", key("z", { ctrlKey: true, shiftKey: true }), "redo"],
    ["Ctrl+Y", key("y", { ctrlKey: true }), "redo"],
    ["Ctrl+Shift+Y", key("Y", { ctrlKey: true, shiftKey: true }), "redo"],
    ["Meta+Y", key("y", { metaKey: true }), "redo"],
    ["Z alone", key("z"), undefined],
    ["Shift+Z", key("Z", { shiftKey: true }), undefined],
    ["Ctrl+X", key("x", { ctrlKey: true }), undefined],
    ["Ctrl alone", key("Control", { ctrlKey: true }), undefined],
  ])("%s", (_name, action, expected) => {
    expect(action).toBe(expected);
  });
});
