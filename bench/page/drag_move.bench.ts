// One pointer movement of a drag that changes the slot, against one that stays within the slot,
// on boards of 2,000 and of 8,000 rows in groups of 40, in Chromium, in one run. Reports the
// medians; the target is the changing movement within one display frame at 60 Hz, which is its
// baseline in the result lines (the movement within the slot is printed beside it).
// Then drops: a row dropped into another slot is drawn in its new place; the display frames dropped
// from the last frame before the drop over the length of a slide, against one (target: at most
// 1), and beside it the drop's handling (the render and commit, and the move animation's
// measuring of every place afresh) against one display frame (no target).
// Run: npx vitest run --config bench/page/drag_move/vitest.config.ts (BENCH_QUICK=1: one short
// round).
import { build } from "vite";
import react from "@vitejs/plugin-react";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchChromium } from "../../tests/browser/support/chromium";
import { serveFolder } from "../../tests/browser/support/static-server";
import { benchResult } from "./bench_result";

const QUICK = process.env.BENCH_QUICK === "1";
const ROUNDS = QUICK ? 10 : 200;
const DROPS = QUICK ? 2 : 15;
const FRAME_MS = 1000 / 60;
const BOARDS = [
  { groups: 50, name: "2,000 rows" },
  { groups: 200, name: "8,000 rows" },
];

it("times a movement that changes the slot against one that does not", async () => {
  const outDir = await mkdtemp(join(tmpdir(), "tessery-drag-bench-"));
  const runnerEnv = process.env.NODE_ENV;
  try {
    // The test runner's own NODE_ENV would select React's slower development build.
    process.env.NODE_ENV = "production";
    await build({
      root: join(import.meta.dirname, "drag_move"),
      plugins: [react()],
      logLevel: "warn",
      mode: "production",
      build: { outDir, emptyOutDir: true },
    });
    process.env.NODE_ENV = runnerEnv;
    const server = await serveFolder(outDir);
    const browser = await launchChromium();
    try {
      for (const board of BOARDS) {
        const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
        await page.goto(`${server.url}/index.html`);
        await page.waitForFunction(() => typeof window.runDragMoveBench === "function");
        const result = await page.evaluate(
          ([groups, rounds, drops, frameMs]) =>
            window.runDragMoveBench(groups, rounds, drops, frameMs),
          [board.groups, ROUNDS, DROPS, FRAME_MS],
        );
        await page.close();
        console.table(result);
        benchResult(
          `drag step changing the slot, ${board.name}, against one frame (Chromium)`,
          result.median_slot_change_ms,
          FRAME_MS,
          "ms",
          1,
        );
        benchResult(
          `drag step changing the slot, ${board.name}, against one within the slot (Chromium)`,
          result.median_slot_change_ms,
          result.median_same_slot_ms,
          "ms",
          null,
        );
        benchResult(
          `frames dropped after a drop, ${board.name}, against one (Chromium)`,
          result.median_drop_dropped_frames,
          1,
          "frames",
          1,
        );
        benchResult(
          `drop's handling, ${board.name}, against one frame (Chromium)`,
          result.median_drop_handling_ms,
          FRAME_MS,
          "ms",
          null,
        );
      }
    } finally {
      await browser.close();
      await server.close();
    }
  } finally {
    await rm(outDir, { recursive: true, force: true });
  }
});
