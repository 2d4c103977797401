// The style sheet on the real board view, driven like a user: the theme
// switch, the row-size slider, edit mode and hovering, plus screenshots in
// both themes in view and edit mode ($STYLE_SCREENSHOTS_DIR, default a folder
// in the system's temporary folder).
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { computed, computedAll, startBoardPage, type BoardPageHarness } from "./style_harness";

const OUT = process.env.STYLE_SCREENSHOTS_DIR ?? join(tmpdir(), "tessery-style-screens");

let board: BoardPageHarness;
beforeAll(async () => {
  mkdirSync(OUT, { recursive: true });
  board = await startBoardPage();
}, 180_000);
afterAll(async () => {
  await board?.close();
});

const px = (value: string) => parseFloat(value);
const rowOf = (text: string) => `.row-item:has(input[value="${text}"])`;
const groupOf = (title: string) => `.group-box:has(> .group-header > input[value="${title}"])`;

async function settlesTo(page: Page, selector: string, property: string, value: string) {
  await expect.poll(() => computed(page, selector, property), { timeout: 3000 }).toBe(value);
}

async function openSettings(page: Page) {
  await page.getByRole("button", { name: "Settings" }).click();
  await page.waitForSelector(".settings-panel");
}

describe("the board view with its style sheet", () => {
  it("switches the palette with the dark mode switch", async () => {
    const page = await board.open("theme=light");
    expect(await computed(page, "body", "background-color")).toBe("rgb(244, 244, 246)");
    expect(await computed(page, ".toolbar", "background-color")).toBe("rgb(255, 255, 255)");
    await openSettings(page);
    await page.getByText("Dark mode").click();
    expect(await page.getAttribute("html", "data-theme")).toBe("dark");
    await settlesTo(page, "body", "background-color", "rgb(18, 18, 20)");
    expect(await computed(page, ".toolbar", "background-color")).toBe("rgb(28, 28, 32)");
    expect(await computed(page, rowOf("Wi-Fi"), "background-color")).toBe("rgb(28, 28, 32)");
    expect(await computed(page, "html", "color-scheme")).toBe("dark");
    await settlesTo(page, ".switch-track", "background-color", "rgb(59, 130, 246)");
  });

  it("scales the rows but not the toolbar with the row-size slider", async () => {
    const page = await board.open("theme=dark");
    await openSettings(page);
    await page.getByRole("slider", { name: "Row size" }).focus();
    await page.keyboard.press("End");
    await expect.poll(() => page.textContent(".settings-slider-value")).toBe("140%");
    const row = await computedAll(page, rowOf("Wi-Fi"), ["padding-top", "padding-left"]);
    expect(px(row["padding-top"])).toBeCloseTo(14, 1);
    expect(px(row["padding-left"])).toBeCloseTo(16.8, 1);
    for (const field of [".row-title", ".row-text"]) {
      expect(px(await computed(page, `${rowOf("Wi-Fi")} ${field}`, "font-size"))).toBeCloseTo(
        19.6,
        1,
      );
    }
    expect(await computed(page, ".toolbar", "padding")).toBe("14px 18px");
    expect(await computed(page, ".toolbar-title", "font-size")).toBe("15px");
    expect(await computed(page, ".toolbar .icon-button", "width")).toBe("30px");
    expect(await computed(page, ".settings-label", "font-size")).toBe("14px");

    // Edit mode keeps the left padding at 6px whatever the row size.
    await page.getByRole("button", { name: "Edit rows" }).click();
    const edited = await computedAll(page, rowOf("Wi-Fi"), ["padding-left", "padding-right"]);
    expect(edited["padding-left"]).toBe("6px");
    expect(px(edited["padding-right"])).toBeCloseTo(16.8, 1);
  });

  it("lights up a hovered root row, and only the border of a hovered row in a group", async () => {
    const page = await board.open("theme=light");
    await page.hover(`${rowOf("Wi-Fi")} .row-divider`);
    await settlesTo(page, rowOf("Wi-Fi"), "background-color", "rgb(236, 238, 242)");
    await settlesTo(page, rowOf("Wi-Fi"), "border-top-color", "rgb(58, 58, 66)");
    await page.hover(`${rowOf("Desk")} .row-divider`);
    await settlesTo(page, rowOf("Desk"), "border-top-color", "rgb(58, 58, 66)");
    expect(await computed(page, rowOf("Desk"), "background-color")).toBe("rgb(255, 255, 255)");
  });

  it("shows the pencils of a root group and of its nested group while it is hovered", async () => {
    const page = await board.open();
    const outer = `${groupOf("Work")} > .group-header > .group-edit-hover`;
    const nested = `${groupOf("")} > .group-header > .group-edit-hover`;
    const other = `${groupOf("Archive")} > .group-header > .group-edit-hover`;
    expect(await computed(page, outer, "opacity")).toBe("0");
    await page.hover(`${groupOf("Work")} > .group-header > .group-title`);
    await settlesTo(page, outer, "opacity", "1");
    await settlesTo(page, nested, "opacity", "1");
    expect(await computed(page, other, "opacity")).toBe("0");
  });
});

describe("screenshots of the board view", () => {
  for (const theme of ["dark", "light"]) {
    it(`${theme}: view mode, settings, edit mode and the actions menu`, async () => {
      const page = await board.open(`theme=${theme}&shadows=${theme === "light" ? 1 : 0}`);
      await page.hover(`${rowOf("Desk")} .row-divider`);
      await page.waitForTimeout(250);
      await page.screenshot({ path: join(OUT, `page-${theme}-view.png`) });

      await openSettings(page);
      await page.waitForTimeout(250);
      await page.screenshot({ path: join(OUT, `page-${theme}-settings.png`) });

      await page.getByRole("button", { name: "Edit rows" }).click();
      await page.mouse.move(5, 700);
      await page.waitForTimeout(250);
      await page.screenshot({ path: join(OUT, `page-${theme}-edit.png`) });

      await page.locator(`${rowOf("Wi-Fi")} .row-actions-toggle`).click();
      await page.getByRole("button", { name: "Change row color" }).click();
      await page.waitForTimeout(250);
      await page.screenshot({ path: join(OUT, `page-${theme}-edit-menus.png`) });

      const sideways = await page.evaluate(
        () => document.documentElement.scrollWidth - document.documentElement.clientWidth,
      );
      expect(sideways).toBe(0);
    });
  }
});
