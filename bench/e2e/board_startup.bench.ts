// Start-up of the real program (WebKitGTK) on boards of 10, 2,000 and 8,000 rows in groups of 40,
// and the memory of its engine processes once the board is up.
// - Start-up: from the program's exec (its start time in /proc) to the end of the first frame
//   that shows the loaded board, when the page is free to take input (a large board is drawn
//   from the top, the rest following in steps), and to the end of the first frame with every
//   row present. The page is asked through WebKitWebDriver, which starts the program, once a
//   frame; the moment is the page's own clock at the end of that frame, so each figure is late
//   by at most one poll, and an answer at all means that the page handled the poll in time.
// - Memory: a second after that moment, the resident set (VmRSS) summed over the program's
//   child processes (the web process and the network process); the growth a row is the
//   difference between 2,000 and 10 rows over the rows added.
// Targets: 2,000 rows usable within 1.0 s, 8,000 within 2.0 s; the web processes grow by at
// most 20 KiB a row. (The start against the minimal window is bench/e2e/boardfile_startup.mjs.)
//
// Run under an X display, from the repository root, after scripts/build.sh:
//   TESSERY_BINARY=$PWD/build/tessery xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
//     npx vitest run --config bench/e2e/vitest.config.ts board_startup
// BENCH_QUICK=1 starts each board once.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { CAN_RUN, TesseryRun, UserFolders, children } from "../../tests/e2e/support/tessery";
import { sleep } from "../../tests/e2e/support/webdriver";
import { benchBoard } from "../page/large_board";
import { benchResult, median } from "../page/bench_result";

const QUICK = process.env.BENCH_QUICK === "1";
const RUNS = QUICK ? 1 : 5;
const SETTLE_MS = 1000;

const BOARDS = [
  { name: "10 rows", rows: 10, groups: 0, looseRows: 10 },
  { name: "2,000 rows", rows: 2000, groups: 50, looseRows: 0 },
  { name: "8,000 rows", rows: 8000, groups: 200, looseRows: 0 },
] as const;

// The clock ticks a second of /proc/<pid>/stat; Linux has reported 100 on every platform for
// decades, and getconf is not worth a process per run.
const CLOCK_TICKS = 100;

/** The wall-clock time, in ms, at which the process was started. */
function startedAt(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  // Field 22 of the whole line, the start time in clock ticks after boot.
  const ticks = Number(fields[19]);
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  const boot = Date.now() - uptime * 1000;
  return boot + (ticks / CLOCK_TICKS) * 1000;
}

function residentKiB(pid: number): number {
  try {
    const match = /^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

function descendants(pid: number): number[] {
  const found: number[] = [];
  const queue = children(pid);
  while (queue.length > 0) {
    const next = queue.shift()!;
    found.push(next);
    queue.push(...children(next));
  }
  return found;
}

const TITLE = "Start-up board";

// Answers, at the end of the next frame, whether the board file's board is shown, how many rows
// the page holds, and the page's clock.
const FRAME_PROBE = `
  const done = arguments[arguments.length - 1];
  requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const title = document.querySelector('input[aria-label="App title"]');
      const rows = document.querySelectorAll(".row-item").length;
      done([!!title && title.value === ${JSON.stringify(TITLE)} && rows > 0, rows, Date.now()]);
    };
    channel.port2.postMessage(null);
  });
`;

async function startOnce(board: (typeof BOARDS)[number]) {
  const folders = new UserFolders();
  mkdirSync(folders.appLocalData, { recursive: true });
  const data = {
    appTitle: TITLE,
    items: benchBoard(board.groups, 40, board.looseRows),
    theme: "light",
    rowScale: 1,
    dropShadowsEnabled: false,
  };
  writeFileSync(folders.boardFile, JSON.stringify(data, null, 2));
  const program = await TesseryRun.start(folders);
  try {
    const exec = startedAt(program.pid);
    const deadline = Date.now() + 60_000;
    let usable: number | undefined;
    let all: number | undefined;
    while (all === undefined) {
      if (Date.now() > deadline) throw new Error(`${board.name}: the rows were not all shown`);
      try {
        const [shown, rows, at] =
          await program.session.executeAsync<[boolean, number, number]>(FRAME_PROBE);
        if (shown) usable ??= at - exec;
        if (rows === board.rows) all = at - exec;
      } catch {
        // The page is not there yet.
        await sleep(5);
      }
    }
    await sleep(SETTLE_MS);
    const engineKiB = descendants(program.pid).reduce((sum, pid) => sum + residentKiB(pid), 0);
    return { usable: usable!, all, engineMiB: engineKiB / 1024 };
  } finally {
    await program.stop();
  }
}

describe.skipIf(!CAN_RUN)("start-up and memory of the real program on large boards", () => {
  it("times the start to a usable board and reads the engine's memory", async () => {
    const runs = BOARDS.map(() => [] as { usable: number; all: number; engineMiB: number }[]);
    // Round by round, so that every board sees the same machine load.
    for (let round = 0; round < RUNS; round++) {
      for (const [i, board] of BOARDS.entries()) runs[i].push(await startOnce(board));
    }
    const usable = (i: number) => median(runs[i].map((r) => r.usable));
    const all = (i: number) => median(runs[i].map((r) => r.all));
    const memory = (i: number) => median(runs[i].map((r) => r.engineMiB));
    console.table(
      Object.fromEntries(
        BOARDS.map((board, i) => [
          board.name,
          {
            "start to usable board, ms": usable(i),
            "start to all rows shown, ms": all(i),
            "engine processes, MiB": memory(i),
          },
        ]),
      ),
    );
    benchResult("start-up to a usable board, 2,000 rows, against 1 s", usable(1), 1000, "ms", 1);
    benchResult("start-up to a usable board, 8,000 rows, against 2 s", usable(2), 2000, "ms", 1);
    benchResult(
      "start-up to all rows shown, 8,000 rows, against 2,000",
      all(2),
      all(1),
      "ms",
      null,
    );
    benchResult(
      "start-up to a usable board, 2,000 rows, against 10",
      usable(1),
      usable(0),
      "ms",
      null,
    );
    benchResult("memory: web processes, 2,000 rows against 10", memory(1), memory(0), "MiB", null);
    const growthKiB = ((memory(1) - memory(0)) * 1024) / (BOARDS[1].rows - BOARDS[0].rows);
    benchResult("memory: web processes' growth a row, against 20 KiB", growthKiB, 20, "KiB", 1);
  });
});
