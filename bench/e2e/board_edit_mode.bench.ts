// Entering and leaving edit mode, and adding a row (which enters it), on boards of 2,000 and
// 8,000 rows in groups of 40 and of 8,000 rows outside any group, against the same on a board of
// 10 rows, in the real program (WebKitGTK), the four running at once so that they see the same
// load. Each action is a click
// on the toolbar's button, timed to the end of the frame after it: the frame that shows it.
// Targets: within 100 ms at 2,000 rows and within 300 ms at 8,000 (the figure's baseline is that
// budget, the target a ratio of 1); the 10-row board's times are printed beside them.
//
// Run under an X display, from the repository root, after scripts/build.sh:
//   TESSERY_BINARY=$PWD/build/tessery xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
//     npx vitest run --config bench/e2e/vitest.config.ts board_edit_mode
// BENCH_QUICK=1 runs one round of each action.
import { CAN_RUN, type TesseryRun } from "../../tests/e2e/support/tessery";
import { polled, runPolled, startOnLargeBoard } from "./large_board_run";
import { benchResult, median } from "../page/bench_result";

const QUICK = process.env.BENCH_QUICK === "1";
const ROUNDS = QUICK ? 1 : 5;

const BOARDS = [
  { name: "10 rows", groups: 0, looseRows: 10, budget: null },
  { name: "2,000 rows", groups: 50, looseRows: 0, budget: 100 },
  { name: "8,000 rows", groups: 200, looseRows: 0, budget: 300 },
  { name: "8,000 rows outside any group", groups: 0, looseRows: 8000, budget: 300 },
] as const;

const ACTIONS = ["enter", "leave", "add"] as const;
type Action = (typeof ACTIONS)[number];
const ACTION_NAMES: Record<Action, string> = {
  enter: "entering edit mode",
  leave: "leaving edit mode",
  add: "adding a row",
};

// The page's helpers: the edit toggle, whether the board is in edit mode, and the end of the
// frame after now.
const HELPERS = `
  const toggle = () => document.querySelector(".toolbar button[aria-label='Edit rows'], .toolbar button[aria-label='Done editing']");
  const editing = () => toggle().getAttribute("aria-label") === "Done editing";
  const afterRendering = () => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    requestAnimationFrame(() => channel.port2.postMessage(null));
  });
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const settle = async () => { await afterRendering(); await sleep(300); await afterRendering(); };
  // Rows far from the view take a new mode in steps after the click: until every row and group
  // shows it (a drag handle each in edit mode, none in view mode).
  const everyItemSwitched = async () => {
    const items = () => document.querySelectorAll(".row-list .row-item, .row-list .group-box").length;
    const handles = () => document.querySelectorAll(".row-list .drag-handle").length;
    while (handles() !== (editing() ? items() : 0)) await sleep(50);
  };
`;

// Puts the board in the mode that the action starts from (view mode for entering and adding,
// edit mode for leaving) and opens the add menu for adding, untimed, and lets it settle; one
// step at a time: "ready" once ready, else "again".
const PREPARE = polled(`
    ${HELPERS}
    const [action] = args;
    if (editing() !== (action === "leave")) {
      toggle().click();
      await everyItemSwitched();
      await settle();
    } else if (action === "add") {
      document.querySelector("button[aria-label='Add']").click();
      await settle();
    }
    const ready = editing() === (action === "leave") &&
      (action !== "add" || document.querySelector(".add-menu") !== null);
    finish(ready ? "ready" : "again");
`);

// The action, timed from the click to the end of the frame after it, in ms; or an error's text.
const ACTION = polled(`
    ${HELPERS}
    const [action] = args;
    const button = action === "add"
      ? document.querySelector("button[aria-label='Add row with title and text']")
      : toggle();
    await sleep(Math.random() * 17);
    const start = performance.now();
    button.click();
    await afterRendering();
    const time = performance.now() - start;
    if (editing() === (action === "leave")) throw new Error(action + ": the mode did not change");
    await everyItemSwitched();
    await settle();
    finish(time);
`);

describe.skipIf(!CAN_RUN)("edit mode on a large board in the real program", () => {
  it("times entering, leaving and adding on 2,000 and 8,000 rows against 10 rows", async () => {
    const runs: TesseryRun[] = [];
    try {
      for (const board of BOARDS) runs.push(await startOnLargeBoard(board.groups, board.looseRows));
      const times = BOARDS.map(
        () => ({ enter: [], leave: [], add: [] }) as Record<Action, number[]>,
      );
      // Rounds in turn, so that every board sees the same machine load.
      for (let round = 0; round < ROUNDS; round++) {
        for (const action of ACTIONS) {
          for (const [i, program] of runs.entries()) {
            const { session } = program;
            let ready = "again";
            for (let step = 0; step < 3 && ready === "again"; step++)
              ready = (await runPolled<string>(session, PREPARE, action)) as string;
            if (ready !== "ready") throw new Error(`${action}: not ready (${ready})`);
            const result = await runPolled<number | string>(session, ACTION, action);
            if (typeof result === "string") throw new Error(result);
            times[i][action].push(result);
          }
        }
      }
      const table: Record<string, Record<string, number>> = {};
      for (const action of ACTIONS) {
        table[ACTION_NAMES[action]] = Object.fromEntries(
          BOARDS.map((board, i) => [`${board.name}, ms`, median(times[i][action])]),
        );
        for (const [i, board] of BOARDS.entries()) {
          if (board.budget === null) continue;
          benchResult(
            `${ACTION_NAMES[action]}, ${board.name}, to next frame (WebKitGTK), against ${board.budget} ms`,
            median(times[i][action]),
            board.budget,
            "ms",
            1,
          );
        }
      }
      console.table(table);
    } finally {
      for (const program of runs) await program.stop();
    }
  }, 1_200_000);
});
