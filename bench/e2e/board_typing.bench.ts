// Typing into one row's text on boards of 2,000 and 8,000 rows in groups of 40 and of 8,000 rows
// outside any group, against the same typing on a board of 10 rows, in the real program
// (WebKitGTK), all four running at once so that they see the same load; with drop shadows off and on, in the light theme and in the dark
// one, each switched on through the settings panel as a user does; typing near the top of the
// board and near its bottom.
//
// Each keystroke sets the field's value and sends an input event, as a keyboard does, at an
// arbitrary moment of the display frame (a timer of a random length after the last keystroke's
// frame; a change made inside a frame callback would be drawn in that same frame and hide up to
// a frame of work), and is timed
// - to the end of the page's handling and React's commit (the microtask after the event), and
// - to the frame after it: the frame that shows the keystroke, taken after that frame's
//   rendering.
// Targets: to the next frame at most 1.25 times the small board, handling and commit at most 1.5.
//
// Run under an X display, from the repository root, after scripts/build.sh:
//   TESSERY_BINARY=$PWD/build/tessery xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
//     npx vitest run --config bench/e2e/vitest.config.ts
// BENCH_QUICK=1 runs one short round of each setting.
import { CAN_RUN } from "../../tests/e2e/support/tessery";
import { enterEditMode, polled, runPolled, startOnLargeBoard } from "./large_board_run";
import { benchResult, middleMean } from "../page/bench_result";

const QUICK = process.env.BENCH_QUICK === "1";
const BATCHES = QUICK ? 1 : 8;
const BATCH = QUICK ? 3 : 10;

const BOARDS = [
  { name: "10 rows", groups: 0, looseRows: 10 },
  { name: "2,000 rows", groups: 50, looseRows: 0 },
  { name: "8,000 rows", groups: 200, looseRows: 0 },
  { name: "8,000 rows outside any group", groups: 0, looseRows: 8000 },
] as const;

const SETTINGS = [
  { name: "shadows off", dark: false, shadows: false },
  { name: "shadows on", dark: false, shadows: true },
  { name: "shadows on, dark", dark: true, shadows: true },
] as const;

async function open(groups: number, looseRows: number) {
  const program = await startOnLargeBoard(groups, looseRows);
  const { session } = program;
  await enterEditMode(session);
  const rows = await session.execute<number>(
    "return document.querySelectorAll('.row-item').length",
  );
  return { program, rows };
}

// Where on the board the typing is: the engine's cost of a change depends on what follows it.
const PLACES = [
  { name: "near the top", index: "2" },
  { name: "near the bottom", index: "fields.length - 3" },
] as const;

// Scrolls the row at the place into view and focuses its text, as a user types into it.
const FOCUS = (index: string) => `
  const done = arguments[arguments.length - 1];
  setTimeout(() => {
    const fields = document.querySelectorAll(".row-item .row-text");
    const field = fields[${index}];
    field.scrollIntoView({ block: "center" });
    field.focus();
    window.__benchField = field;
    setTimeout(() => done(document.activeElement === field), 500);
  }, 500);
`;

// Switches the theme and the drop shadows through the settings panel's switches, then gives the
// field its focus back (once there is one).
const SETTING = polled(`
  const [dark, shadows] = args;
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const settings = document.querySelector('button[aria-label="Settings"]');
  settings.click();
  await sleep(100);
  const [theme, shadow] = document.querySelectorAll(".settings-panel .switch-input");
  if (theme.checked !== dark) theme.click();
  if (shadow.checked !== shadows) shadow.click();
  settings.click();
  await sleep(500);
  window.__benchField?.focus();
  const list = document.querySelector(".row-list");
  finish(list.classList.contains("shadows-enabled") === shadows &&
    document.documentElement.getAttribute("data-theme") === (dark ? "dark" : "light") ? "set" : "not set");
`);

// [to the end of the commit, to the frame after it] for each of `rounds` keystrokes.
const KEYSTROKES = `
  const [rounds, done] = arguments;
  const field = window.__benchField;
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const afterRendering = () => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    requestAnimationFrame(() => channel.port2.postMessage(null));
  });
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  (async () => {
    const times = [];
    for (let i = 0; i < rounds; i++) {
      await afterRendering();
      await sleep(20 + Math.random() * 17);
      const start = performance.now();
      setValue.call(field, field.value.length > 40 ? "x" : field.value + "x");
      field.dispatchEvent(new Event("input", { bubbles: true }));
      await Promise.resolve();
      const committed = performance.now();
      await afterRendering();
      times.push([committed - start, performance.now() - start]);
    }
    done(times);
  })().catch((error) => done(String(error)));
`;

type Times = number[][];

describe.skipIf(!CAN_RUN)("typing on a large board in the real program", () => {
  it("times keystrokes on 2,000 and 8,000 rows against 10 rows", async () => {
    const runs: Awaited<ReturnType<typeof open>>[] = [];
    try {
      for (const board of BOARDS) runs.push(await open(board.groups, board.looseRows));
      const table: Record<string, Record<string, number>> = {};
      for (const setting of SETTINGS) {
        for (const { program } of runs) {
          const outcome = await runPolled<string>(
            program.session,
            SETTING,
            setting.dark,
            setting.shadows,
          );
          if (outcome !== "set") throw new Error(`the settings did not take: ${setting.name}`);
        }
        for (const place of PLACES) {
          for (const { program } of runs) {
            if (!(await program.session.executeAsync<boolean>(FOCUS(place.index))))
              throw new Error(`no field to type in ${place.name}`);
          }
          const times: Times[] = runs.map(() => []);
          // Batches in turn, so that every board sees the same machine load.
          for (let batch = 0; batch < BATCHES; batch++) {
            for (const [i, { program }] of runs.entries()) {
              const result = await program.session.executeAsync<Times | string>(KEYSTROKES, BATCH);
              if (typeof result === "string") throw new Error(result);
              times[i].push(...result);
            }
          }
          const commit = (i: number) => middleMean(times[i].map(([c]) => c));
          const frame = (i: number) => middleMean(times[i].map(([, f]) => f));
          for (const [i, board] of BOARDS.entries()) {
            const name = `${board.name}, ${setting.name}, ${place.name}`;
            table[name] = {
              rows: runs[i].rows,
              "handling and commit, ms": commit(i),
              "to next frame, ms": frame(i),
            };
            if (i === 0) continue;
            benchResult(
              `typing, ${name}, to next frame (WebKitGTK)`,
              frame(i),
              frame(0),
              "ms",
              1.25,
            );
            benchResult(
              `typing, ${name}, handling and commit (WebKitGTK)`,
              commit(i),
              commit(0),
              "ms",
              1.5,
            );
          }
        }
      }
      console.table(table);
    } finally {
      for (const { program } of runs) await program.stop();
    }
  });
});
