// A keystroke in one row's text on a board of 2,000 rows in 50 groups, against the same
// keystroke on a board of 10 rows, in Chromium, in one run. Reports the medians and their
// ratio; the target is a ratio of at most 4 and the large board under one 16 ms frame.
// Run: npx vitest run --config bench/page/view_keystroke/vitest.config.ts
import { build } from "vite";
import react from "@vitejs/plugin-react";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchChromium } from "../../tests/browser/support/chromium";
import { serveFolder } from "../../tests/browser/support/static-server";

const ROUNDS = 300;

it("times a keystroke on a large board against a small one", async () => {
  const outDir = await mkdtemp(join(tmpdir(), "tessery-view-bench-"));
  try {
    await build({
      root: join(import.meta.dirname, "view_keystroke"),
      plugins: [react()],
      logLevel: "warn",
      build: { outDir, emptyOutDir: true },
    });
    const server = await serveFolder(outDir);
    const browser = await launchChromium();
    try {
      const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
      await page.goto(`${server.url}/index.html`);
      await page.waitForFunction(() => typeof window.runKeystrokeBench === "function");
      const result = await page.evaluate((rounds) => window.runKeystrokeBench(rounds), ROUNDS);
      console.table(result);
    } finally {
      await browser.close();
      await server.close();
    }
  } finally {
    await rm(outDir, { recursive: true, force: true });
  }
});
