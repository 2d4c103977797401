import { act, renderHook } from "@testing-library/react";
import { itemId, type BoardItem } from "../model";
import { group, titledRow } from "../test/boards";
import type { ItemViewState } from "./types";
import { MODE_STEP_ROWS, useModeSwitch } from "./useModeSwitch";

const ROW_HEIGHT = 50;
const VIEW_HEIGHT = 500;

// 2,000 root rows, each 50px tall in a view 500px tall at the top of the list: the rows within
// one view's height of the view are the first 21 (the 21st starts right at its far edge).
const items: BoardItem[] = Array.from({ length: 2000 }, (_, i) => titledRow(`r${i}`));
const NEAR = 21;

function box(top: number, height: number): HTMLElement {
  const element = document.body.appendChild(document.createElement("div"));
  element.getBoundingClientRect = () => new DOMRect(0, top, 100, height);
  return element;
}
const list = { current: box(0, VIEW_HEIGHT) };
// A scroll offset that takes what is set, as a laid-out list's does.
Object.defineProperty(list.current, "scrollTop", { value: 0, writable: true });

function state(editMode: boolean, fields: Partial<ItemViewState> = {}): ItemViewState {
  return {
    editMode,
    draggingId: null,
    actionsMenuFor: null,
    colorMenuFor: null,
    linkDraft: null,
    copiedRowId: null,
    linkErrorRowId: null,
    ...fields,
  };
}

let hookElements = new Map<string, HTMLElement>();

/** The board's root items with elements for the first `drawn` of them. */
function setup(drawn = items.length, scrolledTo = 0) {
  const elements = (hookElements = new Map(
    items
      .slice(0, drawn)
      .map((item, i) => [
        item.kind === "row" ? item.row.id : "",
        box(i * ROW_HEIGHT - scrolledTo, ROW_HEIGHT - 8),
      ]),
  ));
  const hook = renderHook(
    ({ current }: { current: ItemViewState }) =>
      useModeSwitch(
        items,
        current,
        (containerId) => (containerId === "root" ? elements : undefined),
        list,
      ),
    { initialProps: { current: state(false) } },
  );
  /** The edit mode each root item is drawn with. */
  const modes = () => items.map((_, i) => hook.result.current.of(`r${i}`).editMode);
  return { ...hook, modes };
}

/** The next frame, and the task right after it in which a step runs. */
async function step() {
  await act(async () => {
    // A frame of the fake clock's 60 Hz.
    await vi.advanceTimersByTimeAsync(17);
  });
}

beforeEach(() => {
  vi.useFakeTimers({
    toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"],
  });
  list.current.scrollTop = 0;
});
afterEach(() => {
  vi.useRealTimers();
});

describe("useModeSwitch", () => {
  it("switches the rows near the view at once and the rest outward in steps", async () => {
    const { rerender, modes } = setup(items.length, 20 * ROW_HEIGHT);
    rerender({ current: state(true) });
    // Scrolled to row 20: rows 10 to 40 lie within a view's height.
    const first = modes();
    expect(first.slice(10, 41).every(Boolean)).toBe(true);
    expect(first.filter(Boolean)).toHaveLength(31);

    await step();
    const second = modes();
    expect(second.slice(0, 41 + MODE_STEP_ROWS).every(Boolean)).toBe(true);
    expect(second.filter(Boolean)).toHaveLength(41 + MODE_STEP_ROWS);

    for (let i = 0; i < items.length / MODE_STEP_ROWS; i++) await step();
    expect(modes().every(Boolean)).toBe(true);
  });

  it("lets the frame that shows the rows near the view be drawn before the next step", async () => {
    const { rerender, modes } = setup();
    rerender({ current: state(true) });
    // Timers due before the frame run first; the step waits for the frame.
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(modes().filter(Boolean)).toHaveLength(NEAR);
    await step();
    expect(modes().filter(Boolean)).toHaveLength(NEAR + MODE_STEP_ROWS);
  });

  it("switches rows not yet drawn, and rows added since, at once", () => {
    const { rerender, modes } = setup(100);
    rerender({ current: state(true) });
    const now = modes();
    expect(now.slice(0, NEAR).every(Boolean)).toBe(true);
    expect(now.slice(NEAR, 100).some(Boolean)).toBe(false);
    expect(now.slice(100).every(Boolean)).toBe(true);
  });

  it("reaches every row at once when the mode changes back before the rest have switched", () => {
    const { rerender, modes } = setup();
    rerender({ current: state(true) });
    expect(modes().filter(Boolean)).toHaveLength(NEAR);
    rerender({ current: state(false) });
    expect(modes().some(Boolean)).toBe(false);
  });

  it("switches every row at once when the row list scrolls before the rest have switched", () => {
    const { rerender, modes } = setup();
    rerender({ current: state(true) });
    act(() => {
      list.current.scrollTop = 40_000;
      list.current.dispatchEvent(new Event("scroll"));
    });
    expect(modes().every(Boolean)).toBe(true);
  });

  it("keeps the rows in view in place as rows above them take the mode", async () => {
    const { rerender, modes } = setup(items.length, 1000 * ROW_HEIGHT);
    rerender({ current: state(true) });
    // The rows above the view grow as they switch: the row at the view's top moves down.
    const anchor = items.findIndex((_, i) => i * ROW_HEIGHT - 1000 * ROW_HEIGHT + 42 > 0);
    const element = hookElements.get(`r${anchor}`)!;
    const rect = element.getBoundingClientRect();
    let calls = 0;
    element.getBoundingClientRect = () =>
      new DOMRect(0, rect.top + (++calls > 1 ? 2 * MODE_STEP_ROWS : 0), 100, rect.height);
    list.current.scrollTop = 0;
    await step();
    expect(list.current.scrollTop).toBe(2 * MODE_STEP_ROWS);
    // That scroll is the page's own: the rest still follow in steps.
    act(() => {
      list.current.dispatchEvent(new Event("scroll"));
    });
    expect(modes().every(Boolean)).toBe(false);
  });

  it("switches the rows of one large group near the view at once and the rest in steps", async () => {
    const board = [group("g", items)];
    const elements = new Map(
      items.map((item, i) => [itemId(item), box(i * ROW_HEIGHT, ROW_HEIGHT - 8)]),
    );
    const { rerender, result } = renderHook(
      ({ current }: { current: ItemViewState }) =>
        useModeSwitch(
          board,
          current,
          (containerId) => (containerId === "g" ? elements : undefined),
          list,
        ),
      { initialProps: { current: state(false) } },
    );
    const modes = () => items.map((_, i) => result.current.of(`r${i}`).editMode);
    rerender({ current: state(true) });
    // The group's own header takes the mode with the click.
    expect(result.current.childrenStepped("g")).toBe(true);
    expect(result.current.of("g").editMode).toBe(true);
    expect(modes().filter(Boolean)).toHaveLength(NEAR);
    await step();
    expect(modes().filter(Boolean)).toHaveLength(NEAR + MODE_STEP_ROWS);
    for (let i = 0; i < items.length / MODE_STEP_ROWS; i++) await step();
    expect(modes().every(Boolean)).toBe(true);
    expect(result.current.childrenStepped("g")).toBe(false);
  });

  it("passes every other change of the state to every row at once", () => {
    const { rerender, result } = setup();
    const open = state(false, { actionsMenuFor: "r1999" });
    rerender({ current: open });
    expect(result.current.of("r1999")).toBe(open);
  });
});
