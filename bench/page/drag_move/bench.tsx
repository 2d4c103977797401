// In the browser: one board view of groups of 40 rows, with a row of the middle group lifted by
// its handle. Each pointer movement is dispatched on the window inside flushSync, so
// the time to its return covers the whole work of the movement: the target search and the slot
// (reading the rectangles), the reinsertion, the render and commit, and the move animation's
// measuring and set-up with its forced layout read.
// Then drops: a row is lifted, moved into another slot and dropped a frame later, when it is drawn
// in its new place; the display frames from the last one before the drop over the length of a
// slide are counted, and a frame that came more than half an interval late counts as dropped.
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import { benchBoard } from "../large_board";
import { BoardView } from "../../../page/src/view/BoardView";
import "../../../page/src/styles.css";
import { median } from "../bench_result";
import { MOVE_ANIMATION_MS } from "../../../page/src/drag/engine";

function pointer(type: string, x: number, y: number): PointerEvent {
  return new PointerEvent(type, { bubbles: true, clientX: x, clientY: y, button: 0 });
}

function move(x: number, y: number): number {
  const start = performance.now();
  flushSync(() => window.dispatchEvent(pointer("pointermove", x, y)));
  return performance.now() - start;
}

declare global {
  interface Window {
    runDragMoveBench(
      groups: number,
      rounds: number,
      drops: number,
      frameMs: number,
    ): Promise<Record<string, number>>;
  }
}

const nextFrame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));

/** Frames dropped between the display frames at the given times, at `frameMs` a frame. */
function droppedFrames(times: readonly number[], frameMs: number): number {
  let dropped = 0;
  for (let i = 1; i < times.length; i++) {
    dropped += Math.max(0, Math.round((times[i] - times[i - 1]) / frameMs) - 1);
  }
  return dropped;
}

/** The display frames from the last one before `act` until the length of a slide after it. */
async function framesAround(act: () => void, frameMs: number) {
  const times = [await nextFrame()];
  const start = performance.now();
  flushSync(act);
  const handling = performance.now() - start;
  while (times[times.length - 1] - times[0] < MOVE_ANIMATION_MS + frameMs) {
    times.push(await nextFrame());
  }
  // The slide is over: what follows starts from rest.
  await new Promise((resolve) => setTimeout(resolve, 100));
  return { dropped: droppedFrames(times, frameMs), handling };
}

/**
 * Lifts the first row of the group, moves it into the lower half of the row `over` rows below
 * and drops it a frame later. Returns what `framesAround` tells of the drop.
 */
async function dropRound(group: HTMLElement, over: number, frameMs: number) {
  const handle = group.querySelector<HTMLElement>(".group-body .row-item .drag-handle")!;
  const h = handle.getBoundingClientRect();
  flushSync(() => handle.dispatchEvent(pointer("pointerdown", h.x + h.width / 2, h.y + 2)));
  if (!document.querySelector(".dragging")) throw new Error("the drag did not start");
  const rows = group.querySelectorAll<HTMLElement>(".group-body .row-item:not(.dragging)");
  const target = rows[over].getBoundingClientRect();
  const x = target.x + target.width / 2;
  const y = target.y + target.height - 2;
  await nextFrame();
  move(x, y);
  const drop = await framesAround(() => window.dispatchEvent(pointer("pointerup", x, y)), frameMs);
  if (document.querySelector(".dragging")) throw new Error("the drop did not end the drag");
  return drop;
}

window.runDragMoveBench = async (groupCount, rounds, drops, frameMs) => {
  createRoot(document.getElementById("root")!).render(
    <BoardView initial={{ items: benchBoard(groupCount, 40) }} />,
  );
  await new Promise((resolve) => setTimeout(resolve, 500));
  // A large board is drawn in steps; the benchmark starts once every row is there.
  while (document.querySelectorAll(".row-item").length < groupCount * 40) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  flushSync(() => document.querySelector<HTMLButtonElement>('[aria-label="Edit rows"]')!.click());
  // The rows far from the view take edit mode in steps after the click: every row and group
  // shows its drag handle in the end.
  const items = () => document.querySelectorAll(".row-item, .group-box").length;
  while (document.querySelectorAll(".drag-handle").length < items()) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }

  // Bring the middle group into view and lift its first row.
  const list = document.querySelector<HTMLElement>(".row-list")!;
  const groups = document.querySelectorAll<HTMLElement>(".row-list > .group-box");
  const middle = groups[Math.floor(groups.length / 2)];
  list.scrollTop += middle.getBoundingClientRect().top - list.getBoundingClientRect().top;
  const handle = middle.querySelector<HTMLElement>(".group-body .row-item .drag-handle")!;
  const h = handle.getBoundingClientRect();
  flushSync(() => handle.dispatchEvent(pointer("pointerdown", h.x + h.width / 2, h.y + 2)));
  if (!document.querySelector(".dragging")) throw new Error("the drag did not start");

  // Over one row of the group: its upper and its lower half are two slots, while two points
  // in its upper half are one.
  const rows = middle.querySelectorAll<HTMLElement>(".group-body .row-item:not(.dragging)");
  const over = rows[10].getBoundingClientRect();
  const x = over.x + over.width / 2;
  const upper = [over.y + 2, over.y + 4];
  const lower = over.y + over.height - 2;

  move(x, upper[0]);
  const changing: number[] = [];
  const staying: number[] = [];
  for (let i = 0; i < rounds; i++) {
    // Alternate, so both kinds see the same machine load.
    changing.push(move(x, i % 2 === 0 ? lower : upper[0]));
    if (i % 2 === 1) {
      staying.push(move(x, upper[1]));
      staying.push(move(x, upper[0]));
    }
    if (i % 20 === 19) await new Promise((resolve) => setTimeout(resolve, 0));
  }
  flushSync(() => window.dispatchEvent(pointer("pointerup", x, upper[0])));

  // The frames dropped while nothing happens, once the page has settled: none where the browser
  // draws at the rate the drops are counted in.
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const idle = [await nextFrame()];
  for (let i = 0; i < 20; i++) idle.push(await nextFrame());
  const dropsTaken = [];
  for (let i = 0; i < drops; i++) dropsTaken.push(await dropRound(middle, 5, frameMs));
  return {
    rows: document.querySelectorAll(".row-item").length,
    groups: document.querySelectorAll(".group-box").length,
    median_slot_change_ms: median(changing),
    median_same_slot_ms: median(staying),
    ratio: median(changing) / median(staying),
    idle_dropped_frames: droppedFrames(idle, frameMs),
    median_drop_dropped_frames: median(dropsTaken.map(({ dropped }) => dropped)),
    max_drop_dropped_frames: Math.max(...dropsTaken.map(({ dropped }) => dropped)),
    median_drop_handling_ms: median(dropsTaken.map(({ handling }) => handling)),
  };
};
