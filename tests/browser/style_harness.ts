// Serves the page's style sheet straight from the sources (the browser
// resolves its @imports) together with the static fixture board, and opens
// it in Chromium.
import type { Browser, Page } from "playwright-core";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { CHROMIUM_PATH } from "./support/chromium";
import { serveFolder, type StaticServer } from "./support/static-server";
import { boardDocument, type BoardOptions } from "./fixtures/style_board";

const PAGE_SOURCES = join(import.meta.dirname, "../../page/src");

export interface StyleHarness {
  /** Shows the fixture board in the harness's one tab; the tab stays the harness's. */
  open(options?: BoardOptions, viewport?: { width: number; height: number }): Promise<Page>;
  close(): Promise<void>;
}

export async function startStyleHarness(): Promise<StyleHarness> {
  const server: StaticServer = await serveFolder(PAGE_SOURCES, [
    (req, res) => {
      const url = new URL(req.url ?? "/", "http://x");
      if (url.pathname !== "/board") return false;
      const options = JSON.parse(url.searchParams.get("o") ?? "{}") as BoardOptions;
      res.writeHead(200, { "Content-Type": "text/html" }).end(boardDocument(options));
      return true;
    },
  ]);
  let browser: Browser;
  try {
    // The launcher's usual flags, but with scrollbars drawn: the row list
    // has a scrollbar of its own.
    browser = await chromium.launch({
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
  } catch (error) {
    await server.close();
    throw error;
  }
  // One tab, navigated afresh for each board: opening tabs is slow on a
  // busy machine.
  const page = await browser.newPage();
  return {
    async open(options = {}, viewport = { width: 800, height: 600 }) {
      await page.setViewportSize(viewport);
      await page.mouse.move(0, 0);
      await page.goto(`${server.url}/board?o=${encodeURIComponent(JSON.stringify(options))}`);
      return page;
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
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
