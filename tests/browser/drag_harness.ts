// Builds the real board view from the current sources (fixtures/drag_page.html) into a
// temporary folder, serves it and opens it in Chromium, one tab for the whole file. Each test
// mounts a board of its own and drives it with real pointer events.
import type { Browser, Page } from "playwright-core";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { AppData } from "../../page/src/model";
import { launchChromium } from "./support/chromium";
import { serveFolder, type StaticServer } from "./support/static-server";

export interface DragHarness {
  /**
   * Shows the board, waits until it is loaded (its first save has gone out) and, unless
   * `edit` is false, switches to edit mode; the slide log starts empty.
   */
  open(
    initial: Partial<AppData>,
    options?: { edit?: boolean; viewport?: { width: number; height: number } },
  ): Promise<Page>;
  close(): Promise<void>;
}

export async function startDragHarness(): Promise<DragHarness> {
  const { build } = await import("vite");
  const react = (await import("@vitejs/plugin-react")).default;
  const out = await mkdtemp(join(tmpdir(), "tessery-drag-page-"));
  let server: StaticServer | undefined;
  let browser: Browser | undefined;
  try {
    await build({
      configFile: false,
      root: join(import.meta.dirname, "fixtures"),
      base: "/",
      logLevel: "warn",
      plugins: [react()],
      build: {
        outDir: out,
        emptyOutDir: true,
        cssCodeSplit: false,
        rollupOptions: { input: join(import.meta.dirname, "fixtures/drag_page.html") },
      },
    });
    server = await serveFolder(out);
    browser = await launchChromium();
  } catch (error) {
    await browser?.close();
    await server?.close();
    await rm(out, { recursive: true, force: true });
    throw error;
  }
  const page = await browser.newPage();
  const url = `${server.url}/drag_page.html`;
  return {
    async open(initial, { edit = true, viewport = { width: 800, height: 600 } } = {}) {
      await page.setViewportSize(viewport);
      await page.mouse.move(0, 0);
      await page.goto(url);
      await page.evaluate((board) => window.mountBoard(board), initial);
      await page.waitForFunction(
        () => window.hostCalls.some((call) => call.cmd === "plugin:fs|write_text_file"),
        undefined,
        { timeout: 10_000 },
      );
      if (edit) {
        await page.getByRole("button", { name: "Edit rows" }).click();
        await page.waitForSelector(".drag-handle");
      }
      await page.evaluate(() => {
        window.slides = [];
      });
      return page;
    },
    async close() {
      await browser.close();
      await server.close();
      await rm(out, { recursive: true, force: true });
    },
  };
}
