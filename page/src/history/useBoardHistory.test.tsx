import { act, fireEvent, renderHook } from "@testing-library/react";
import { StrictMode, useState } from "react";
import type { BoardItem } from "../model";
import { addRow, setRowField } from "../model";
import { useBoardHistory } from "./useBoardHistory";

// The part of the board view that the history touches, with a theme beside it that the
// history must leave alone.
function useBoard(clock: () => number, startLoaded: boolean) {
  const [loaded, setLoaded] = useState(startLoaded);
  const [appTitle, setAppTitle] = useState("Title");
  const [items, setItems] = useState<readonly BoardItem[]>(() => addRow([], "full", "r1"));
  const [theme, setTheme] = useState<"light" | "dark">("light");
  useBoardHistory({
    loaded,
    appTitle,
    items,
    restore: (snapshot) => {
      setAppTitle(snapshot.appTitle);
      setItems(snapshot.items);
    },
    clock,
  });
  return { loaded, setLoaded, appTitle, setAppTitle, items, setItems, theme, setTheme };
}

function setup(startLoaded = false) {
  let now = 1_000_000;
  // StrictMode runs the effects of a mount twice, as the page's development build does.
  const hook = renderHook(() => useBoard(() => now, startLoaded), { wrapper: StrictMode });
  const board = () => hook.result.current;
  const text = () => {
    const item = board().items[0];
    return item.kind === "row" ? item.row.text : undefined;
  };
  const type = (value: string, ms: number) => {
    now += ms;
    act(() => board().setItems((items) => setRowField(items, "r1", "text", value)));
  };
  const press = (
    key: string,
    mods: { ctrlKey?: boolean; metaKey?: boolean; shiftKey?: boolean },
  ) => {
    let notPrevented = true;
    act(() => {
      notPrevented = fireEvent.keyDown(window, { key, ...mods });
    });
    return { prevented: !notPrevented };
  };
  return { hook, board, text, type, press, load: () => act(() => board().setLoaded(true)) };
}

describe("useBoardHistory", () => {
  it("undoes a word typed in quick strokes at once and redoes it with each redo key", () => {
    const b = setup();
    b.load();
    for (const [i, word] of ["w", "wo", "wor", "word"].entries())
      b.type(word, i === 0 ? 5000 : 300);
    expect(b.press("z", { ctrlKey: true }).prevented).toBe(true);
    expect(b.text()).toBe("");
    for (const redo of [
      { key: "y", ctrlKey: true },
      { key: "Z", ctrlKey: true, shiftKey: true },
      { key: "Y", ctrlKey: true, shiftKey: true },
    ]) {
      b.press(redo.key, redo);
      expect(b.text()).toBe("word");
      b.press("Z", { metaKey: true });
      expect(b.text()).toBe("");
    }
  });

  it("does nothing but prevent the default before and right after the load", () => {
    const b = setup();
    b.type("before load", 5000);
    expect(b.press("z", { ctrlKey: true }).prevented).toBe(true);
    expect(b.text()).toBe("before load");
    b.load();
    expect(b.press("z", { ctrlKey: true }).prevented).toBe(true);
    expect(b.press("y", { ctrlKey: true }).prevented).toBe(true);
    expect(b.text()).toBe("before load");
  });

  it("takes a board that is loaded when the view mounts as the start", () => {
    const b = setup(true);
    b.type("x", 5000);
    b.press("z", { ctrlKey: true });
    b.press("z", { ctrlKey: true });
    expect(b.text()).toBe("");
    // One redo brings the change back: the mount left no empty step behind to redo first.
    b.press("y", { ctrlKey: true });
    expect(b.text()).toBe("x");
  });

  it("leaves the theme alone and undoes the last change of the board", () => {
    const b = setup();
    b.load();
    act(() => b.board().setAppTitle("Mine"));
    act(() => b.board().setTheme("dark"));
    b.press("z", { ctrlKey: true });
    expect(b.board().appTitle).toBe("Title");
    expect(b.board().theme).toBe("dark");
  });

  it("records the change after an undo as a step of its own", () => {
    const b = setup();
    b.load();
    b.type("one", 5000);
    b.type("two", 5000);
    b.press("z", { ctrlKey: true });
    b.type("three", 100);
    b.press("y", { ctrlKey: true });
    expect(b.text()).toBe("three");
    b.press("z", { ctrlKey: true });
    expect(b.text()).toBe("one");
  });

  it("lets other keys through and stops listening when the view goes", () => {
    const b = setup();
    b.load();
    b.type("x", 5000);
    expect(b.press("x", { ctrlKey: true }).prevented).toBe(false);
    b.hook.unmount();
    expect(fireEvent.keyDown(window, { key: "z", ctrlKey: true })).toBe(true);
  });
});
