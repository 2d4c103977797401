// The drag ghosts over the row list, and the drop shadows that they keep or
// take, on a static fixture with the style sheet served from the sources.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { computed, computedAll, rgb, startStyleHarness, type StyleHarness } from "./style_harness";

const OUT = process.env.STYLE_SCREENSHOTS_DIR ?? join(tmpdir(), "tessery-style-screens");

let harness: StyleHarness;
beforeAll(async () => {
  mkdirSync(OUT, { recursive: true });
  harness = await startStyleHarness();
});
afterAll(async () => {
  await harness?.close();
});

const GHOST = "rgba(0, 0, 0, 0.45) 0px 12px 28px 0px";
const DROP = "rgba(0, 0, 0, 0.25) 0px 1px 2px 0px, rgba(0, 0, 0, 0.18) 0px 3px 8px 0px";

describe("drag ghosts", () => {
  it.each(["dark", "light"])(
    "lie over the row list 12px from its edges and let the pointer through (%s)",
    async (theme) => {
      const page = await harness.open({ theme }, { width: 600, height: 400 });
      await page.screenshot({ path: join(OUT, `ghosts-${theme}.png`) });
      const list = await page.locator(".row-list").boundingBox();
      // The right edge is measured inside the list's scrollbar, if any.
      const clientWidth = await page.$eval(".row-list", (el) => el.clientWidth);
      const surfaceHover = theme === "light" ? "#eceef2" : "#232328";
      for (const ghost of ["[data-ghost=row]", "[data-ghost=group]"]) {
        const g = (await page.locator(ghost).boundingBox())!;
        expect(g.x - list!.x).toBeCloseTo(12, 0);
        expect(list!.x + clientWidth - (g.x + g.width)).toBeCloseTo(12, 0);
        const style = await computedAll(page, ghost, [
          "position",
          "z-index",
          "background-color",
          "border-top-color",
          "cursor",
          "pointer-events",
        ]);
        expect(style).toEqual({
          position: "absolute",
          "z-index": "20",
          "background-color": rgb(surfaceHover),
          "border-top-color": rgb("#3b82f6"),
          cursor: "grabbing",
          "pointer-events": "none",
        });
        const under = await page.evaluate(
          ([x, y]) => document.elementFromPoint(x, y)?.closest("[data-ghost]") ?? null,
          [g.x + g.width / 2, g.y + g.height / 2],
        );
        expect(under).toBeNull();
      }
    },
  );

  it.each([
    ["off", false, [GHOST, GHOST, "none", "none"]],
    ["on", true, [GHOST, DROP, DROP, DROP]],
  ] as [string, boolean, string[]][])(
    "keep or take the drop shadow with drop shadows %s",
    async (_, shadows, expected) => {
      const page = await harness.open({ shadows });
      const selectors = [
        "[data-ghost=row]",
        "[data-ghost=group]",
        "[data-row=Desk]",
        "[data-group=Work]",
      ];
      const actual = [];
      for (const selector of selectors) actual.push(await computed(page, selector, "box-shadow"));
      expect(actual).toEqual(expected);
    },
  );
});
