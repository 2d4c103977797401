import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { launchChromium } from "./support/chromium";
import {
  openBridgePage,
  startCommandOrigin,
  type BridgePage,
  type CommandOrigin,
} from "./bridge_harness";

let browser: Browser;
let origin: CommandOrigin;
let bridge: BridgePage;

beforeAll(async () => {
  browser = await launchChromium();
  origin = await startCommandOrigin(() => ({
    headers: { "Host-Response": "ok", "Content-Type": "application/json" },
    body: "null",
  }));
  bridge = await openBridgePage(
    browser,
    origin.url.replace("127.0.0.1", "localhost") + "/",
    origin.url,
  );
});
afterAll(async () => {
  await bridge?.close();
  await origin?.close();
  await browser?.close();
});
beforeEach(() => {
  origin.seen.length = 0;
});

// Dispatches the event on the element with id "hit" inside `markup` and says
// whether its default action was prevented.
async function press(markup: string, init: MouseEventInit, type: "mousedown" | "click") {
  return bridge.page.evaluate(
    ({ markup, init, type }) => {
      document.body.innerHTML = markup;
      // Runs after the start-up scripts' own listeners: notes what they did,
      // then keeps the browser from following the link itself.
      let prevented = false;
      const note = (e: Event) => {
        prevented = e.defaultPrevented;
        e.preventDefault();
      };
      if (type === "click") window.addEventListener(type, note);
      const event = new MouseEvent(type, {
        bubbles: true,
        composed: true,
        cancelable: true,
        ...init,
      });
      document.getElementById("hit")!.dispatchEvent(event);
      window.removeEventListener(type, note);
      // A drag stops the press from reaching the window, so read the event itself.
      return type === "click" ? prevented : event.defaultPrevented;
    },
    { markup, init, type },
  );
}

async function commandsSent(expected: number): Promise<string[]> {
  if (expected > 0) await expect.poll(() => origin.seen.length).toBe(expected);
  else await new Promise((r) => setTimeout(r, 300));
  return origin.seen.map((r) => r.command);
}

describe("drag regions", () => {
  it.each([
    [
      "a marked region",
      `<div id="hit" data-host-drag-region></div>`,
      1,
      "plugin:window|start_dragging",
    ],
    [
      "a double press",
      `<div id="hit" data-host-drag-region="true"></div>`,
      2,
      "plugin:window|internal_toggle_maximize",
    ],
    [
      "a child of a plain region",
      `<div data-host-drag-region><span id="hit">x</span></div>`,
      1,
      null,
    ],
    [
      "a child of a deep region",
      `<div data-host-drag-region="deep"><span id="hit">x</span></div>`,
      1,
      "plugin:window|start_dragging",
    ],
    [
      "a button inside a deep region",
      `<div data-host-drag-region="deep"><button id="hit">b</button></div>`,
      1,
      null,
    ],
    [
      "a marked button",
      `<button id="hit" data-host-drag-region>b</button>`,
      1,
      "plugin:window|start_dragging",
    ],
    [
      "a region switched off",
      `<div data-host-drag-region="deep"><p id="hit" data-host-drag-region="false"></p></div>`,
      1,
      null,
    ],
    [
      "a role button",
      `<div data-host-drag-region="deep"><i id="hit" role="button"></i></div>`,
      1,
      null,
    ],
    [
      "tabindex -1",
      `<div data-host-drag-region="deep"><i id="hit" tabindex="-1"></i></div>`,
      1,
      "plugin:window|start_dragging",
    ],
    ["a triple press", `<div id="hit" data-host-drag-region></div>`, 3, null],
    ["an unmarked page", `<div id="hit"></div>`, 1, null],
  ])("%s", async (_name, markup, detail, command) => {
    const prevented = await press(markup, { button: 0, detail }, "mousedown");
    expect(prevented).toBe(command !== null);
    expect(await commandsSent(command ? 1 : 0)).toEqual(command ? [command] : []);
  });

  it("ignores other buttons", async () => {
    expect(
      await press(
        `<div id="hit" data-host-drag-region></div>`,
        { button: 2, detail: 1 },
        "mousedown",
      ),
    ).toBe(false);
    expect(await commandsSent(0)).toEqual([]);
  });
});

describe("links that open in a new window", () => {
  it.each([
    [
      "a new-window web link",
      `<a id="hit" href="https://example.com/a?b#c" target="_blank">x</a>`,
      {},
      true,
    ],
    ["a mail link with Ctrl", `<a id="hit" href="mailto:a@b.c">x</a>`, { ctrlKey: true }, true],
    ["a plain link", `<a id="hit" href="https://example.com/">x</a>`, {}, false],
    ["another protocol", `<a id="hit" href="ftp://example.com/" target="_blank">x</a>`, {}, false],
    [
      "with Alt held",
      `<a id="hit" href="https://example.com/" target="_blank">x</a>`,
      { altKey: true },
      false,
    ],
    ["a link without href", `<a id="hit" target="_blank">x</a>`, {}, false],
    [
      "a span inside a link",
      `<a href="tel:123" target="_blank"><span id="hit">x</span></a>`,
      {},
      true,
    ],
  ])("%s", async (_name, markup, keys, opens) => {
    expect(await press(markup, { button: 0, ...keys }, "click")).toBe(opens);
    const sent = await commandsSent(opens ? 1 : 0);
    expect(sent).toEqual(opens ? ["plugin:opener|open_url"] : []);
    if (opens) {
      const href = await bridge.page.evaluate(
        () => (document.querySelector("a") as HTMLAnchorElement).href,
      );
      expect(JSON.parse(origin.seen[0].body.toString())).toEqual({ url: href });
    }
  });
});
