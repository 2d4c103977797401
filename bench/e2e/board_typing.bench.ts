// Typing into one row's text on a board of 2,000 rows in 50 groups, against the same typing on a
// board of 10 rows, in the real program (WebKitGTK), both running at once so that they see the
// same load. Each keystroke sets the field's value and sends an input event, as a keyboard does,
// at the start of a frame, and is timed
// - to the end of the page's handling and React's commit (the microtask after the event), and
// - to the frame after it: the frame that shows the keystroke, taken after that frame's
//   rendering; on a board that keeps up this is one display frame.
// Targets: to the next frame at most 1.25 times the small board, handling and commit at most 2.
//
// Run under an X display, from the repository root, after scripts/build.sh:
//   TESSERY_BINARY=$PWD/build/tessery xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
//     npx vitest run --config bench/e2e/vitest.config.ts
// BENCH_QUICK=1 runs one short round.
import { mkdirSync, writeFileSync } from "node:fs";
import { CAN_RUN, TesseryRun, UserFolders } from "../../tests/e2e/support/tessery";
import { benchBoard } from "../page/large_board";
import { benchResult, middleMean } from "../page/bench_result";

const QUICK = process.env.BENCH_QUICK === "1";
const BATCHES = QUICK ? 1 : 20;
const BATCH = QUICK ? 3 : 10;

async function open(groups: number, rowsPerGroup: number, looseRows: number) {
  const folders = new UserFolders();
  mkdirSync(folders.appLocalData, { recursive: true });
  const board = {
    appTitle: "Title",
    items: benchBoard(groups, rowsPerGroup, looseRows),
    theme: "light",
    rowScale: 1,
    dropShadowsEnabled: false,
  };
  writeFileSync(folders.boardFile, JSON.stringify(board, null, 2));
  const program = await TesseryRun.start(folders);
  await program.waitForBoard();
  const { session } = program;
  await session.waitForElement(".row-item");
  await (await session.find('button[title="Edit rows"]')).click();
  // A visible row in the middle of the board, focused, as a user types into it.
  const rows = await session.executeAsync<number>(`
    const done = arguments[arguments.length - 1];
    setTimeout(() => {
      const fields = document.querySelectorAll(".row-item .row-text");
      const field = fields[Math.floor(fields.length / 2)];
      field.scrollIntoView({ block: "center" });
      field.focus();
      window.__benchField = field;
      setTimeout(() => done(document.querySelectorAll(".row-item").length), 500);
    }, 500);
  `);
  return { program, rows };
}

// [to the end of the commit, to the frame after it] for each of `rounds` keystrokes.
const KEYSTROKES = `
  const [rounds, done] = arguments;
  const field = window.__benchField;
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const afterRendering = () => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    requestAnimationFrame(() => channel.port2.postMessage(null));
  });
  (async () => {
    const times = [];
    for (let i = 0; i < rounds; i++) {
      await frame();
      const start = performance.now();
      setValue.call(field, field.value.length > 40 ? "x" : field.value + "x");
      field.dispatchEvent(new Event("input", { bubbles: true }));
      await Promise.resolve();
      const committed = performance.now();
      await afterRendering();
      times.push([committed - start, performance.now() - start]);
      await new Promise((resolve) => setTimeout(resolve, 30));
    }
    done(times);
  })().catch((error) => done(String(error)));
`;

describe.skipIf(!CAN_RUN)("typing on a large board in the real program", () => {
  it("times keystrokes on 2,000 rows against 10 rows", async () => {
    const small = await open(0, 0, 10);
    let large: Awaited<ReturnType<typeof open>> | undefined;
    try {
      large = await open(50, 40, 0);
      const times = { small: [] as number[][], large: [] as number[][] };
      for (let batch = 0; batch < BATCHES; batch++) {
        for (const [name, run] of [
          ["small", small],
          ["large", large],
        ] as const) {
          const result = await run.program.session.executeAsync<number[][] | string>(
            KEYSTROKES,
            BATCH,
          );
          if (typeof result === "string") throw new Error(result);
          times[name].push(...result);
        }
      }
      const commit = (name: "small" | "large") => middleMean(times[name].map(([c]) => c));
      const frame = (name: "small" | "large") => middleMean(times[name].map(([, f]) => f));
      console.table({
        rows: { small: small.rows, large: large.rows },
        "keystroke to end of commit, mean of the middle half, ms": {
          small: commit("small"),
          large: commit("large"),
          "large / small": commit("large") / commit("small"),
        },
        "keystroke to the frame after it, mean of the middle half, ms": {
          small: frame("small"),
          large: frame("large"),
          "large / small": frame("large") / frame("small"),
        },
      });
      benchResult(
        "typing, 2,000 rows, to next frame (WebKitGTK)",
        frame("large"),
        frame("small"),
        "ms",
        1.25,
      );
      benchResult(
        "typing, 2,000 rows, handling and commit (WebKitGTK)",
        commit("large"),
        commit("small"),
        "ms",
        2,
      );
    } finally {
      await large?.program.stop();
      await small.program.stop();
    }
  });
});
