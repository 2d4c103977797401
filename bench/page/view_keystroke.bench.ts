// A keystroke in one row's text on a board of 2,000 rows in 50 groups, against the same
// keystroke on a board of 10 rows, in Chromium, in one run. Reports the means of the middle
// half of the rounds and their ratio; the target is a ratio of at most 4 and the large board
// under one 16 ms frame.
// Run: npx vitest run --config bench/page/view_keystroke/vitest.config.ts
// (BENCH_QUICK=1: one short round). Prints one bench-result line for the commit time.
import { build } from "vite";
import react from "@vitejs/plugin-react";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchChromium } from "../../tests/browser/support/chromium";
import { serveFolder } from "../../tests/browser/support/static-server";
import { benchResult, middleMean } from "./bench_result";

const QUICK = process.env.BENCH_QUICK === "1";
const ROUNDS = QUICK ? 5 : 400;
const BATCH = QUICK ? 5 : 20;

it("times a keystroke on a large board against a small one", async () => {
  const outDir = await mkdtemp(join(tmpdir(), "tessery-view-bench-"));
  const runnerEnv = process.env.NODE_ENV;
  try {
    // The test runner's own NODE_ENV would select React's slower development build.
    process.env.NODE_ENV = "production";
    await build({
      root: join(import.meta.dirname, "view_keystroke"),
      plugins: [react()],
      logLevel: "warn",
      // React's production build in its profiling form, so that the profiler reports commits.
      mode: "production",
      resolve: { alias: { "react-dom/client": "react-dom/profiling" } },
      build: { outDir, emptyOutDir: true },
    });
    process.env.NODE_ENV = runnerEnv;
    const server = await serveFolder(outDir);
    const browser = await launchChromium();
    try {
      const open = async (size: "small" | "large") => {
        const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
        await page.goto(`${server.url}/index.html`);
        await page.waitForFunction(() => typeof window.mountBoard === "function");
        const rows = await page.evaluate((s) => window.mountBoard(s), size);
        return { page, rows };
      };
      const small = await open("small");
      const large = await open("large");
      const times = { small: [] as [number, number][], large: [] as [number, number][] };
      // Batches in turn, so both boards see the same machine load.
      for (let batch = 0; batch < ROUNDS / BATCH; batch++) {
        times.small.push(...(await small.page.evaluate((n) => window.runKeystrokes(n), BATCH)));
        times.large.push(...(await large.page.evaluate((n) => window.runKeystrokes(n), BATCH)));
      }
      const commit = (size: "small" | "large") => middleMean(times[size].map(([total]) => total));
      const render = (size: "small" | "large") => middleMean(times[size].map(([, r]) => r));
      console.table({
        rows: { small: small.rows, large: large.rows, "large / small": large.rows / small.rows },
        "keystroke to end of commit, mean of the middle half, ms": {
          small: commit("small"),
          large: commit("large"),
          "large / small": commit("large") / commit("small"),
        },
        "of which rendering components, mean of the middle half, ms": {
          small: render("small"),
          large: render("large"),
          "large / small": render("large") / render("small"),
        },
      });
      benchResult(
        "typing, 2,000 rows, keystroke to end of commit (Chromium)",
        commit("large"),
        commit("small"),
        "ms",
        4,
      );
    } finally {
      await browser.close();
      await server.close();
    }
  } finally {
    await rm(outDir, { recursive: true, force: true });
  }
});
