// The real page, built from the current sources, in Chromium against a stand-in host bridge:
// what only a real browser shows (layout, range inputs, the new-window request, the console).
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchChromium } from "./support/chromium";
import { serveFolder, type StaticServer } from "./support/static-server";
import { row } from "../../page/src/test/boards";

interface StandInHost {
  /** The board file's text, or null when there is none. */
  file: string | null;
  /** Commands that the host refuses, with the refusal text. */
  refuse: Record<string, string>;
}

// Runs in the page before its own script: a bridge object whose commands answer from `host`
// and are recorded in `window.hostCalls`.
function installStandInHost(host: StandInHost) {
  const calls: { cmd: string; args: unknown }[] = [];
  Object.assign(window, { hostCalls: calls });
  let next = 1;
  Object.assign(window, {
    __HOST_EVENT_INTERNALS__: { unregisterListener() {} },
    __HOST_INTERNALS__: {
      metadata: { currentWindow: { label: "main" }, currentWebview: { label: "main" } },
      transformCallback: () => next++,
      unregisterCallback() {},
      invoke(cmd: string, args: unknown) {
        calls.push({ cmd, args });
        if (cmd in host.refuse) return Promise.reject(host.refuse[cmd]);
        if (cmd === "plugin:fs|exists") return Promise.resolve(host.file !== null);
        if (cmd === "plugin:fs|read_text_file") {
          return Promise.resolve(new TextEncoder().encode(host.file ?? "").buffer);
        }
        if (cmd === "plugin:event|listen") return Promise.resolve(next++);
        return Promise.resolve(null);
      },
    },
  });
}

function boardFile(fields: Record<string, unknown>): string {
  return JSON.stringify({
    appTitle: "Title",
    items: [],
    theme: "light",
    rowScale: 1,
    dropShadowsEnabled: false,
    ...fields,
  });
}

let browser: Browser;
let server: StaticServer;
let out: string;

beforeAll(async () => {
  const { build } = await import("vite");
  out = await mkdtemp(join(tmpdir(), "tessery-view-page-"));
  await build({
    configFile: join(import.meta.dirname, "../../page/vite.config.ts"),
    logLevel: "warn",
    build: { outDir: out, emptyOutDir: true },
  });
  server = await serveFolder(out);
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  if (out) await rm(out, { recursive: true, force: true });
});

async function openBoard(host: StandInHost, viewport = { width: 800, height: 600 }): Promise<Page> {
  const page = await browser.newPage({ viewport });
  await page.addInitScript(installStandInHost, host);
  await page.goto(`${server.url}/`);
  await page.waitForSelector(".row-list");
  // The load at start has ended once the saved title shows or the first save is asked for.
  await page.waitForFunction(() =>
    (window as unknown as { hostCalls: { cmd: string }[] }).hostCalls.some(
      (c) => c.cmd === "plugin:fs|exists",
    ),
  );
  return page;
}

it("takes a saved row size beyond the slider's range as its end, and says the file was repaired", async () => {
  const page = await openBoard({ file: boardFile({ rowScale: 2 }), refuse: {} });
  await page
    .getByRole("alert")
    .getByText(/The board file was repaired/)
    .waitFor();
  await page.getByRole("button", { name: "Settings" }).click();
  await page.getByText("140%").waitFor();
  const slider = page.getByRole("slider", { name: "Row size" });
  expect(await slider.inputValue()).toBe("1.4");
  const scale = await page.$eval(".row-list", (el) =>
    getComputedStyle(el).getPropertyValue("--row-scale").trim(),
  );
  expect(scale).toBe("1.4");
  await page.close();
});

it("grows a note to show all its lines", async () => {
  const note = row("n", { type: "note", text: "one" });
  const page = await openBoard({ file: boardFile({ items: [note] }), refuse: {} });
  await page.waitForSelector(".row-note-text");
  const height = () => page.$eval(".row-note-text", (el) => el.getBoundingClientRect().height);
  const oneLine = await height();
  await page.getByRole("button", { name: "Edit rows" }).click();
  await page.locator(".row-note-text").press("End");
  await page.keyboard.type("\ntwo\nthree\nfour");
  expect(await height()).toBeGreaterThan(oneLine * 3);
  // The height is the text area's scroll height, which leaves out its borders, so what is
  // hidden must fit in its bottom padding: no line of text is cut off.
  const { hidden, padding } = await page.$eval(".row-note-text", (el) => ({
    hidden: el.scrollHeight - el.clientHeight,
    padding: parseFloat(getComputedStyle(el).paddingBottom),
  }));
  expect(hidden).toBeLessThanOrEqual(padding);
  await page.close();
});

/** How far the note's text reaches below what it shows, less its bottom padding. */
function noteOverflow(page: Page) {
  return page.$eval(
    ".row-note-text",
    (el) => el.scrollHeight - el.clientHeight - parseFloat(getComputedStyle(el).paddingBottom),
  );
}

/** Two frames of the page, after which every fit that a change set off has run. */
function twoFrames(page: Page) {
  return page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
  );
}

it("fits a note to its lines again after undo, edit mode, a narrower window and a row size", async () => {
  const words = Array.from({ length: 40 }, (_, i) => `word${i + 1}`).join(" ");
  const note = row("n", { type: "note", text: words });
  const page = await openBoard({ file: boardFile({ items: [note] }), refuse: {} });
  await page.waitForSelector(".row-note-text");
  await twoFrames(page);
  expect(await noteOverflow(page)).toBeLessThanOrEqual(0);

  await page.getByRole("button", { name: "Edit rows" }).click();
  await twoFrames(page);
  expect(await noteOverflow(page), "in edit mode").toBeLessThanOrEqual(0);

  await page.locator(".row-note-text").press("ControlOrMeta+a");
  await page.keyboard.type("short");
  await page.keyboard.press("Control+z");
  await expect.poll(() => page.locator(".row-note-text").inputValue()).toBe(words);
  await twoFrames(page);
  expect(await noteOverflow(page), "after undo").toBeLessThanOrEqual(0);

  await page.setViewportSize({ width: 420, height: 600 });
  await twoFrames(page);
  expect(await noteOverflow(page), "in a narrow window").toBeLessThanOrEqual(0);

  await page.getByRole("button", { name: "Settings" }).click();
  await page.getByRole("slider", { name: "Row size" }).fill("1.4");
  await twoFrames(page);
  expect(await noteOverflow(page), "at row size 1.4").toBeLessThanOrEqual(0);
  await page.close();
});

it("widens title fields to their text only where it does not fit, at every row size", async () => {
  const items = ["MMMM", "Tessery", "ab", "W".repeat(40)].map((title, i) =>
    row(`r${i}`, { title }),
  );
  // Wide enough that no row is narrow at the largest size: in a narrow row the title gives way
  // to the text beside it, which the end-to-end cases check at 420 px.
  const page = await openBoard(
    { file: boardFile({ appTitle: "Home", items }), refuse: {} },
    { width: 1100, height: 600 },
  );
  await page.locator(".row-title").first().waitFor();
  const fields = () =>
    page.$$eval(".toolbar-title, .row-title", (els) =>
      els.map((el) => {
        const probe = document.createElement("span");
        probe.style.font = getComputedStyle(el).font;
        probe.textContent = "0";
        document.body.append(probe);
        const ch = probe.getBoundingClientRect().width;
        probe.remove();
        const input = el as HTMLInputElement;
        return {
          value: input.value,
          hidden: input.scrollWidth - input.clientWidth,
          widthCh: input.getBoundingClientRect().width / ch,
        };
      }),
    );
  for (const scale of ["1", "1.4"]) {
    if (scale !== "1") {
      await page.getByRole("button", { name: "Settings" }).click();
      await page.getByRole("slider", { name: "Row size" }).fill(scale);
    }
    const [home, mmmm, tessery, ab, long] = await fields();
    for (const field of [home, mmmm, tessery]) {
      expect(field.hidden, `"${field.value}" at ${scale}`).toBeLessThanOrEqual(0);
    }
    // Narrow text keeps its ch width; the longest field stays 26ch and scrolls.
    expect(ab.widthCh).toBeCloseTo(5, 1);
    expect(long.widthCh).toBeCloseTo(26, 1);
    expect(long.hidden).toBeGreaterThan(0);
  }
  await page.close();
});

it("hands a refused URL to a new window, and marks it, or a refused file, with a console line when nothing opens", async () => {
  const items = [
    row("u", { type: "link", title: "site", text: "gopher://x", linkKind: "url" }),
    row("w", { type: "link", title: "bare", text: "www.example.com", linkKind: "url" }),
    row("f", { type: "link", title: "doc", text: "/no/such", linkKind: "file" }),
  ];
  const page = await openBoard({
    file: boardFile({ items }),
    refuse: {
      "plugin:opener|open_url": "Not allowed to open url",
      "plugin:opener|open_path": "No such file or directory (os error 2)",
    },
  });
  // A window opens for the first address only; for the second the view opens nothing and
  // answers null, as the program's view does.
  await page.evaluate(() => {
    const opened: unknown[][] = [];
    Object.assign(window, { opened });
    window.open = (...args: unknown[]) => {
      opened.push(args);
      return args[0] === "gopher://x" ? window : null;
    };
  });
  const errors: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  const [url, bare, file] = await page.locator(".link-button").all();

  await url.click();
  await page.waitForFunction(() => (window as unknown as { opened: unknown[] }).opened.length > 0);
  expect(await page.evaluate(() => (window as unknown as { opened: unknown[] }).opened)).toEqual([
    ["gopher://x", "_blank", "noopener,noreferrer"],
  ]);
  expect(await url.getAttribute("class")).not.toContain("link-error");

  await bare.click();
  await page.locator(".link-button.link-error").waitFor();
  expect(await bare.getAttribute("title")).toBe("Couldn't open this URL");

  await file.click();
  await page.waitForFunction(
    () =>
      document.querySelectorAll(".link-button.link-error").length === 1 &&
      document.querySelectorAll(".link-button")[2].classList.contains("link-error"),
  );
  expect(await file.getAttribute("title")).toBe("Couldn't open this file");
  expect(errors).toEqual([
    "Failed to open URL: www.example.com Not allowed to open url",
    "Failed to open file: /no/such No such file or directory (os error 2)",
  ]);
  await page.locator(".link-button.link-error").waitFor({ state: "detached", timeout: 5000 });
  await page.close();
});
