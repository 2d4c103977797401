// Screenshots of the fixture board in both themes, in view and edit mode and
// with popovers open, for a person to look at. They are written to
// $STYLE_SCREENSHOTS_DIR (default: a folder in the system's temporary
// folder). The checks are what a screenshot would show as broken: nothing
// overflows the window sideways and the toolbar stays whole.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startStyleHarness, type StyleHarness } from "./style_harness";
import type { BoardOptions } from "./fixtures/style_board";

const OUT = process.env.STYLE_SCREENSHOTS_DIR ?? join(tmpdir(), "tessery-style-screens");

let harness: StyleHarness;
beforeAll(async () => {
  mkdirSync(OUT, { recursive: true });
  harness = await startStyleHarness();
});
afterAll(async () => {
  await harness?.close();
});

const STATES: [string, BoardOptions][] = [
  ["view", {}],
  ["edit", { edit: true }],
  ["view-settings", { settings: true, shadows: true, rowScale: 1.15 }],
  [
    "edit-menus",
    { edit: true, addMenu: true, actionsFor: "r-full", colorFor: "r-full", linkFor: "r-link" },
  ],
];

describe("board screenshots", () => {
  for (const theme of ["dark", "light"]) {
    it.each(STATES)(`${theme} %s`, async (state, options) => {
      const page = await harness.open({ theme, ...options }, { width: 800, height: 720 });
      await page.waitForTimeout(200);
      await page.screenshot({ path: join(OUT, `board-${theme}-${state}.png`) });
      const layout = await page.evaluate(() => {
        const doc = document.documentElement;
        const bar = document.querySelector(".toolbar-actions")!.getBoundingClientRect();
        return {
          sideways: doc.scrollWidth - doc.clientWidth,
          toolbarInside: bar.right <= doc.clientWidth && bar.left >= 0,
        };
      });
      expect(layout).toEqual({ sideways: 0, toolbarInside: true });
    });
  }
});
