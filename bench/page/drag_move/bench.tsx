// In the browser: one board view of groups of 40 rows, with a row of the middle group lifted by
// its handle. Each pointer movement is dispatched on the window inside flushSync, so
// the time to its return covers the whole work of the movement: the target search and the slot
// (reading the rectangles), the reinsertion, the render and commit, and the move animation's
// measuring and set-up with its forced layout read.
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import { benchBoard } from "../large_board";
import { BoardView } from "../../../page/src/view/BoardView";
import "../../../page/src/styles.css";
import { median } from "../bench_result";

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
    runDragMoveBench(groups: number, rounds: number): Promise<Record<string, number>>;
  }
}

window.runDragMoveBench = async (groupCount, rounds) => {
  createRoot(document.getElementById("root")!).render(
    <BoardView initial={{ items: benchBoard(groupCount, 40) }} />,
  );
  await new Promise((resolve) => setTimeout(resolve, 500));
  // A large board is drawn in steps; the benchmark starts once every row is there.
  while (document.querySelectorAll(".row-item").length < groupCount * 40) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  flushSync(() => document.querySelector<HTMLButtonElement>('[aria-label="Edit rows"]')!.click());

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
  return {
    rows: document.querySelectorAll(".row-item").length,
    groups: document.querySelectorAll(".group-box").length,
    median_slot_change_ms: median(changing),
    median_same_slot_ms: median(staying),
    ratio: median(changing) / median(staying),
  };
};
