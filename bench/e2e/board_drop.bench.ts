// Drops in the real program (WebKitGTK), on boards of 120, 2,000 and 8,000 rows in groups of 40: in
// edit mode a row of the middle group is lifted by its handle, moved into another slot a frame
// later and dropped a frame after that, when it is drawn in its new place. Counted are the
// display frames dropped from the last frame before the drop over the length of a slide (a frame
// that came more than half an interval late counts as dropped), against one (target: at most 1),
// at 2,000 and 8,000 rows, and, without a target, the drop's handling up to the end of the page's
// commit. The frames dropped while nothing happens are printed beside, as the display's own rate.
//
// Run under an X display, from the repository root, after scripts/build.sh:
//   TESSERY_BINARY=$PWD/build/tessery xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
//     npx vitest run --config bench/e2e/vitest.config.ts board_drop
// BENCH_QUICK=1 takes two drops on each board.
import { CAN_RUN } from "../../tests/e2e/support/tessery";
import { enterEditMode, polled, runPolled, startOnLargeBoard } from "./large_board_run";
import { benchResult, median } from "../page/bench_result";
import { MOVE_ANIMATION_MS } from "../../page/src/drag/engine";

const QUICK = process.env.BENCH_QUICK === "1";
const DROPS = QUICK ? 2 : 15;
const FRAME_MS = 1000 / 60;

// The small board shows what a drop costs on this machine whatever the board's size: where the
// engine paints in software, redrawing the view alone can take more than a frame.
const BOARDS = [
  { name: "120 rows", groups: 3, target: null },
  { name: "2,000 rows", groups: 50, target: 1 },
  { name: "8,000 rows", groups: 200, target: 1 },
] as const;

interface DropOutcome {
  readonly dropped: number[];
  readonly handling: number[];
  readonly idle: number;
}

// Lifts, moves and drops as the pointer does, through the events the drag listens to; the
// timing is the same as the Chromium benchmark's (bench/page/drag_move/bench.tsx).
const DROPS_SCRIPT = polled(`
  const [drops, frameMs, slideMs] = args;
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const pointer = (type, x, y) =>
    new PointerEvent(type, { bubbles: true, clientX: x, clientY: y, button: 0, pointerId: 1, isPrimary: true });
  const droppedFrames = (times) => {
    let dropped = 0;
    for (let i = 1; i < times.length; i++)
      dropped += Math.max(0, Math.round((times[i] - times[i - 1]) / frameMs) - 1);
    return dropped;
  };
  const list = document.querySelector(".row-list");
  const groups = document.querySelectorAll(".row-list > .group-box");
  const middle = groups[Math.floor(groups.length / 2)];
  list.scrollTop += middle.getBoundingClientRect().top - list.getBoundingClientRect().top;
  await sleep(500);
  const idleTimes = [await nextFrame()];
  for (let i = 0; i < 20; i++) idleTimes.push(await nextFrame());
  const dropped = [];
  const handling = [];
  for (let round = 0; round < drops; round++) {
    const handle = middle.querySelector(".group-body .row-item .drag-handle");
    const h = handle.getBoundingClientRect();
    handle.dispatchEvent(pointer("pointerdown", h.x + h.width / 2, h.y + 2));
    await nextFrame();
    if (!document.querySelector(".dragging")) throw new Error("the drag did not start");
    const rows = middle.querySelectorAll(".group-body .row-item:not(.dragging)");
    const target = rows[5].getBoundingClientRect();
    const x = target.x + target.width / 2;
    const y = target.y + target.height - 2;
    window.dispatchEvent(pointer("pointermove", x, y));
    await nextFrame();
    const times = [await nextFrame()];
    const start = performance.now();
    window.dispatchEvent(pointer("pointerup", x, y));
    // The page's commit follows the event in a microtask.
    await Promise.resolve();
    handling.push(performance.now() - start);
    while (times[times.length - 1] - times[0] < slideMs + frameMs) times.push(await nextFrame());
    if (document.querySelector(".dragging")) throw new Error("the drop did not end the drag");
    dropped.push(droppedFrames(times));
    await sleep(300);
  }
  finish({ dropped, handling, idle: droppedFrames(idleTimes) });
`);

describe.skipIf(!CAN_RUN)("drops on a large board in the real program", () => {
  it("counts the frames dropped after a drop on 120, 2,000 and 8,000 rows", async () => {
    const table: Record<string, Record<string, number>> = {};
    for (const board of BOARDS) {
      const program = await startOnLargeBoard(board.groups, 0);
      try {
        const { session } = program;
        await enterEditMode(session);
        const outcome = await runPolled<DropOutcome | string>(
          session,
          DROPS_SCRIPT,
          DROPS,
          FRAME_MS,
          MOVE_ANIMATION_MS,
        );
        if (typeof outcome === "string") throw new Error(outcome);
        table[board.name] = {
          "frames dropped, median": median(outcome.dropped),
          "frames dropped, most": Math.max(...outcome.dropped),
          "frames dropped while idle": outcome.idle,
          "handling, ms": median(outcome.handling),
        };
        benchResult(
          `frames dropped after a drop, ${board.name}, against one (WebKitGTK)`,
          median(outcome.dropped),
          1,
          "frames",
          board.target,
        );
        benchResult(
          `drop's handling, ${board.name}, against one frame (WebKitGTK)`,
          median(outcome.handling),
          FRAME_MS,
          "ms",
          null,
        );
      } finally {
        await program.stop();
      }
    }
    console.table(table);
  }, 1_200_000);
});
