// The real board view with the page's style sheet, built from the current
// sources and opened in Chromium, and small helpers to read computed styles.
import type { Browser, Page } from "playwright-core";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { CHROMIUM_PATH } from "./support/chromium";
import { serveFolder } from "./support/static-server";

// The launcher's usual flags, but with scrollbars drawn: the row list has a
// scrollbar of its own.
function launchWithScrollbars(): Promise<Browser> {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    ignoreDefaultArgs: ["--hide-scrollbars"],
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

/** "#rrggbb" or "#rrggbbaa" as the browser writes a computed colour. */
export function rgb(hex: string): string {
  const n = (i: number) => parseInt(hex.slice(i, i + 2), 16);
  if (hex.length === 9) {
    const alpha = Math.round((n(7) / 255) * 100) / 100;
    return `rgba(${n(1)}, ${n(3)}, ${n(5)}, ${alpha})`;
  }
  return `rgb(${n(1)}, ${n(3)}, ${n(5)})`;
}

/** The computed value of one property of the first element that matches. */
export function computed(page: Page, selector: string, property: string): Promise<string> {
  return page.$eval(selector, (el, prop) => getComputedStyle(el).getPropertyValue(prop), property);
}

/** Computed values of several properties of the first element that matches. */
export function computedAll(
  page: Page,
  selector: string,
  properties: string[],
): Promise<Record<string, string>> {
  return page.$eval(
    selector,
    (el, props) => {
      const style = getComputedStyle(el);
      return Object.fromEntries(props.map((p) => [p, style.getPropertyValue(p)]));
    },
    properties,
  );
}

export interface BoardPageHarness {
  /** Opens the real board view; `query` picks theme, row size and drop shadows. */
  open(query?: string, viewport?: { width: number; height: number }): Promise<Page>;
  close(): Promise<void>;
}

/**
 * Builds the real board view from the current sources (fixtures/style_page.html,
 * with the page's own Vite configuration for React) into a temporary folder and
 * serves it.
 */
export async function startBoardPage(): Promise<BoardPageHarness> {
  const { build } = await import("vite");
  const react = (await import("@vitejs/plugin-react")).default;
  const out = await mkdtemp(join(tmpdir(), "tessery-style-page-"));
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
      rollupOptions: { input: join(import.meta.dirname, "fixtures/style_page.html") },
    },
  });
  const server = await serveFolder(out, [
    async (req, res) => {
      // The page itself, with any query string.
      if (new URL(req.url ?? "/", "http://x").pathname !== "/") return false;
      const body = await readFile(join(out, "style_page.html"));
      res.writeHead(200, { "Content-Type": "text/html" }).end(body);
      return true;
    },
  ]);
  let browser: Browser;
  try {
    browser = await launchWithScrollbars();
  } catch (error) {
    await server.close();
    await rm(out, { recursive: true, force: true });
    throw error;
  }
  const page = await browser.newPage();
  return {
    async open(query = "", viewport = { width: 800, height: 720 }) {
      await page.setViewportSize(viewport);
      await page.mouse.move(0, 0);
      await page.goto(`${server.url}/?${query}`);
      await page.waitForSelector(".row-list");
      return page;
    },
    async close() {
      await browser.close();
      await server.close();
      await rm(out, { recursive: true, force: true });
    },
  };
}
