// Start-up of the real program (WebKitGTK) on a board whose one group holds 1,000, 2,000 and
// 5,000 sub-groups of one row each: the shape of a file of groups nested thousands deep once the
// reader has lifted them. Timed from the session request that starts the program to the end of
// the first frame with every group present, by the page's own clock; the page is asked once a
// frame, so each figure is late by at most one poll. A group is drawn whole, so the whole board
// comes in one render, and its cost is to grow with the number of groups: 5,000 sub-groups
// within five times the time of 1,000 (target: at most 5).
//
// Run under an X display, from the repository root, after scripts/build.sh:
//   TESSERY_BINARY=$PWD/build/tessery xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
//     npx vitest run --config bench/e2e/vitest.config.ts board_subgroups
// BENCH_QUICK=1 starts each board once.
import { mkdirSync, writeFileSync } from "node:fs";
import { CAN_RUN, TesseryRun, UserFolders } from "../../tests/e2e/support/tessery";
import { sleep } from "../../tests/e2e/support/webdriver";
import { group, titledRow } from "../../page/src/test/boards";
import { benchResult, median } from "../page/bench_result";

const QUICK = process.env.BENCH_QUICK === "1";
const RUNS = QUICK ? 1 : 3;
const SIZES = [1000, 2000, 5000] as const;

// Answers, at the end of the next frame, how many groups the page shows, and the page's clock.
const FRAME_PROBE = `
  const done = arguments[arguments.length - 1];
  requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      done([document.querySelectorAll(".group-box").length, Date.now()]);
    };
    channel.port2.postMessage(null);
  });
`;

async function startOnce(subgroups: number): Promise<number> {
  const folders = new UserFolders();
  mkdirSync(folders.appLocalData, { recursive: true });
  const children = Array.from({ length: subgroups }, (_, i) =>
    group(`s${i + 1}`, [titledRow(`r${i + 1}`)]),
  );
  const data = {
    appTitle: "Sub-groups",
    items: [group("g", children)],
    theme: "light",
    rowScale: 1,
    dropShadowsEnabled: false,
  };
  writeFileSync(folders.boardFile, JSON.stringify(data, null, 2));
  const program = await TesseryRun.start(folders);
  try {
    const deadline = Date.now() + 300_000;
    for (;;) {
      if (Date.now() > deadline) throw new Error(`${subgroups} sub-groups were not all shown`);
      try {
        const [shown, at] = await program.session.executeAsync<[number, number]>(FRAME_PROBE);
        if (shown === subgroups + 1) return at - program.startedAt;
      } catch {
        // The page is not there yet, or too busy to answer in time.
        await sleep(5);
      }
    }
  } finally {
    await program.stop();
  }
}

describe.skipIf(!CAN_RUN)("start-up of the real program on one group of many sub-groups", () => {
  it("times the start to every group shown", async () => {
    const runs = SIZES.map(() => [] as number[]);
    // Round by round, so that every board sees the same machine load.
    for (let round = 0; round < RUNS; round++) {
      for (const [i, size] of SIZES.entries()) runs[i].push(await startOnce(size));
    }
    const shown = (i: number) => median(runs[i]);
    console.table(
      Object.fromEntries(
        SIZES.map((size, i) => [`${size} sub-groups`, { "start to all shown, ms": shown(i) }]),
      ),
    );
    benchResult(
      "start-up to all groups shown, 5,000 sub-groups, against 1,000",
      shown(2),
      shown(0),
      "ms",
      5,
    );
    benchResult(
      "start-up to all groups shown, 2,000 sub-groups, against 1,000",
      shown(1),
      shown(0),
      "ms",
      null,
    );
  });
});
