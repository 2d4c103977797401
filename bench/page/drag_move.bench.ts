// One pointer movement of a drag that changes the slot, against one that stays within the slot,
// on a board of 2,000 rows in 50 groups, in Chromium, in one run. Reports the medians and their
// ratio; the target is the changing movement within one 16 ms frame.
// Run: npx vitest run --config bench/page/drag_move/vitest.config.ts
import { build } from "vite";
import react from "@vitejs/plugin-react";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchChromium } from "../../tests/browser/support/chromium";
import { serveFolder } from "../../tests/browser/support/static-server";

const ROUNDS = 200;

it("times a movement that changes the slot against one that does not", async () => {
  const outDir = await mkdtemp(join(tmpdir(), "tessery-drag-bench-"));
  try {
    await build({
      root: join(import.meta.dirname, "drag_move"),
      plugins: [react()],
      logLevel: "warn",
      build: { outDir, emptyOutDir: true },
    });
    const server = await serveFolder(outDir);
    const browser = await launchChromium();
    try {
      const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
      await page.goto(`${server.url}/index.html`);
      await page.waitForFunction(() => typeof window.runDragMoveBench === "function");
      const result = await page.evaluate((rounds) => window.runDragMoveBench(rounds), ROUNDS);
      console.table(result);
    } finally {
      await browser.close();
      await server.close();
    }
  } finally {
    await rm(outDir, { recursive: true, force: true });
  }
});
