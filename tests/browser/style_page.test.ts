// The style sheet on the real board view (built from the current sources with
// a fixture board and a stand-in host), driven like a user: both palettes, the
// row scale and what stays fixed, hover rules inside and outside groups,
// popovers, switches, drag ghosts, shadows and the frame; and screenshots in both themes,
// in view and edit mode, written to $STYLE_SCREENSHOTS_DIR (default: a folder
// in the system's temporary folder) for a person to look at.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { computed, computedAll, rgb, startBoardPage, type BoardPageHarness } from "./style_harness";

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
const header = (title: string) => `${groupOf(title)} > .group-header`;

const DARK = {
  scheme: "dark",
  bg: "#121214",
  surface: "#1c1c20",
  surfaceHover: "#232328",
  border: "#2c2c33",
  textPrimary: "#eaeaee",
  textSecondary: "#8f8f9a",
};
const LIGHT = {
  scheme: "light",
  bg: "#f4f4f6",
  surface: "#ffffff",
  surfaceHover: "#eceef2",
  border: "#dde0e6",
  textPrimary: "#17171a",
  textSecondary: "#6b6f76",
};
const BLUE = rgb("#3b82f6");
const DANGER = rgb("#ef4444");
const WHITE = rgb("#ffffff");
const HOVER_BORDER = rgb("#3a3a42");
const NONE = "rgba(0, 0, 0, 0)";

/** What to open on the board after it has loaded. */
interface Steps {
  theme?: "dark" | "light";
  rowScale?: number;
  shadows?: boolean;
  edit?: boolean;
  addMenu?: boolean;
  settings?: boolean;
  /** the element (a row or group selector) whose actions menu to open */
  actionsFor?: string;
  /** open the colour palette inside that actions menu */
  palette?: boolean;
  /** open the link editor of the link row (edit mode) */
  linkEditor?: boolean;
}

async function openBoard(steps: Steps = {}, viewport?: { width: number; height: number }) {
  const query = new URLSearchParams();
  if (steps.theme) query.set("theme", steps.theme);
  if (steps.rowScale !== undefined) query.set("rowScale", String(steps.rowScale));
  if (steps.shadows) query.set("shadows", "1");
  const page = await board.open(query.toString(), viewport);
  const click = (selector: string) => page.locator(selector).first().click();
  if (steps.edit) await page.getByRole("button", { name: "Edit rows" }).click();
  if (steps.linkEditor) await click(`${rowOf("Tracker")} .link-button`);
  if (steps.actionsFor) {
    await click(
      `${steps.actionsFor} .row-actions-toggle, ${steps.actionsFor} .group-actions-toggle`,
    );
  }
  if (steps.palette) await click(".row-color-button, .group-color-button");
  if (steps.addMenu) await page.getByRole("button", { name: "Add", exact: true }).click();
  if (steps.settings) await page.getByRole("button", { name: "Settings" }).click();
  await page.mouse.move(1, 1);
  return page;
}

async function settlesTo(page: Page, selector: string, property: string, value: string) {
  await expect.poll(() => computed(page, selector, property), { timeout: 3000 }).toBe(value);
}

async function box(page: Page, selector: string) {
  const b = await page.locator(selector).first().boundingBox();
  if (!b) throw new Error(`${selector} is not shown`);
  return b;
}

describe("palettes and fonts", () => {
  it.each([
    ["no theme attribute", null, DARK],
    ['"dark"', "dark", DARK],
    ['"light"', "light", LIGHT],
    ['"Light" (only the exact value selects light)', "Light", DARK],
  ])("with %s", async (_, attribute, palette) => {
    const page = await openBoard({ edit: true });
    await page.evaluate((value) => {
      if (value === null) document.documentElement.removeAttribute("data-theme");
      else document.documentElement.setAttribute("data-theme", value);
    }, attribute);
    await settlesTo(page, "body", "background-color", rgb(palette.bg));
    expect(await computed(page, "html", "color-scheme")).toBe(palette.scheme);
    const looks: [string, string, string][] = [
      [".toolbar", "background-color", palette.surface],
      [".toolbar", "border-bottom-color", palette.border],
      [rowOf("Wi-Fi"), "background-color", palette.surface],
      [rowOf("Wi-Fi"), "border-top-color", palette.border],
      [`${rowOf("Wi-Fi")} .row-title`, "color", palette.textPrimary],
      [`${rowOf("Wi-Fi")} .row-text`, "color", palette.textSecondary],
      // Fields in edit mode look like inputs.
      [`${rowOf("Wi-Fi")} .row-title`, "background-color", palette.surfaceHover],
      ["[aria-label=Settings]", "background-color", palette.surfaceHover],
      // The accent does not change with the theme.
      ["[aria-label='Done editing'].active", "background-color", "#3b82f6"],
    ];
    for (const [selector, property, hex] of looks) {
      await settlesTo(page, selector, property, rgb(hex));
    }
  });

  it("switches the palette with the dark mode switch", async () => {
    const page = await openBoard({ theme: "light", settings: true });
    expect(await computed(page, "body", "background-color")).toBe(rgb(LIGHT.bg));
    await page.getByText("Dark mode").click();
    expect(await page.getAttribute("html", "data-theme")).toBe("dark");
    await settlesTo(page, "body", "background-color", rgb(DARK.bg));
    await settlesTo(page, ".settings-panel", "background-color", rgb(DARK.surface));
  });

  it("uses the base font on the page and the note, the title font on titles and texts", async () => {
    const page = await openBoard();
    const base = "Inter, Avenir, Helvetica, Arial, sans-serif";
    const root = await computedAll(page, "html", ["font-family", "font-size", "line-height"]);
    expect(root).toEqual({ "font-family": base, "font-size": "15px", "line-height": "21px" });
    expect(await computed(page, ".row-note-text", "font-family")).toBe(base);
    for (const selector of [
      ".toolbar-title",
      ".row-title",
      ".row-text:not(textarea)",
      ".group-title",
    ]) {
      expect(await computed(page, selector, "font-family"), selector).toMatch(
        /^system-ui, "Segoe UI Variable Display", "Segoe UI Variable", "Segoe UI", -apple-system/,
      );
    }
  });
});

describe("row scale", () => {
  it.each([0.85, 1, 1.4])("scales rows and groups by %s", async (s) => {
    const page = await openBoard({ rowScale: s, edit: true, actionsFor: rowOf("Wi-Fi") });
    const row = await computedAll(page, rowOf("Wi-Fi"), [
      "padding-top",
      "padding-right",
      "padding-left",
      "column-gap",
    ]);
    expect(px(row["padding-top"])).toBeCloseTo(10 * s, 1);
    expect(px(row["padding-right"])).toBeCloseTo(12 * s, 1);
    expect(px(row["column-gap"])).toBeCloseTo(12 * s, 1);
    // The left padding of a row in edit mode does not scale.
    expect(row["padding-left"]).toBe("6px");
    const scaled: [string, string, number][] = [
      [`${rowOf("Wi-Fi")} .row-title`, "font-size", 14],
      [`${rowOf("Wi-Fi")} .row-text`, "font-size", 14],
      [`${rowOf("Wi-Fi")} .row-title`, "padding-top", 4],
      [".row-note-text", "font-size", 14],
      [".group-title", "font-size", 14],
      [`${rowOf("Wi-Fi")} .drag-handle`, "width", 18],
      [".check-toggle", "width", 20],
      [`${rowOf("Wi-Fi")} .row-exit-edit`, "width", 24],
      [".row-duplicate", "height", 24],
      [".row-color-button", "width", 24],
      [".link-button", "width", 24],
      [".group-collapse", "width", 22],
      [`${header("Work")} .group-actions-toggle`, "height", 22],
      [groupOf("Work"), "padding-top", 8],
      [groupOf("Work"), "padding-left", 10],
      [groupOf("Ideas"), "padding-top", 6],
      [header("Work"), "min-height", 24],
      [header("Work"), "column-gap", 6],
      [".group-body", "row-gap", 8],
      [".group-body", "margin-top", 8],
      [".row-actions-menu", "top", 30],
    ];
    for (const [selector, property, size] of scaled) {
      expect(px(await computed(page, selector, property)), `${selector} ${property}`).toBeCloseTo(
        size * s,
        1,
      );
    }
  });

  it("reads 14px by 16.8px of padding and 19.6px texts at 1.4 in view mode", async () => {
    const page = await openBoard({ rowScale: 1.4 });
    const row = await computedAll(page, rowOf("Wi-Fi"), ["padding-top", "padding-left"]);
    expect(px(row["padding-top"])).toBeCloseTo(14, 1);
    expect(px(row["padding-left"])).toBeCloseTo(16.8, 1);
    expect(px(await computed(page, `${rowOf("Wi-Fi")} .row-text`, "font-size"))).toBeCloseTo(
      19.6,
      1,
    );
  });

  it("takes the factor from the row-size slider", async () => {
    const page = await openBoard({ settings: true });
    await page.getByRole("slider", { name: "Row size" }).focus();
    await page.keyboard.press("End");
    await expect.poll(() => page.textContent(".settings-slider-value")).toBe("140%");
    expect(px(await computed(page, `${rowOf("Wi-Fi")} .row-title`, "font-size"))).toBeCloseTo(
      19.6,
      1,
    );
  });

  it("keeps the toolbar, its popovers, the link editor, the palette and the list frame fixed at 1.4", async () => {
    const fixed: [Steps, string, string, string][] = [
      [{}, ".toolbar", "padding", "14px 18px"],
      [{}, ".toolbar-title", "font-size", "15px"],
      [{}, ".toolbar .icon-button", "width", "30px"],
      [{}, ".row-list", "padding", "12px"],
      [{}, ".row-list", "row-gap", "8px"],
      [{}, rowOf("Wi-Fi"), "border-top-width", "1px"],
      [{}, rowOf("Wi-Fi"), "border-top-left-radius", "8px"],
      [{}, groupOf("Work"), "border-top-left-radius", "10px"],
      [{ addMenu: true }, ".add-menu .icon-button", "height", "30px"],
      [{ addMenu: true }, ".add-menu", "padding", "8px"],
      [{ settings: true }, ".settings-label", "font-size", "14px"],
      [{ settings: true }, ".settings-panel", "padding", "14px"],
      [{ edit: true, linkEditor: true }, ".link-input", "font-size", "13px"],
      [{ edit: true, linkEditor: true }, ".link-type-option", "font-size", "12px"],
      [{ edit: true, linkEditor: true }, ".link-confirm", "width", "26px"],
      [{ edit: true, linkEditor: true }, ".link-popover", "width", "240px"],
      [{ edit: true, linkEditor: true }, ".link-popover", "padding", "10px"],
      [{ edit: true, actionsFor: rowOf("Wi-Fi"), palette: true }, ".color-swatch", "width", "20px"],
      [
        { edit: true, actionsFor: rowOf("Wi-Fi"), palette: true },
        ".color-palette",
        "padding",
        "8px",
      ],
      [{ edit: true, actionsFor: rowOf("Wi-Fi") }, ".row-actions-menu", "padding", "6px"],
    ];
    for (const [steps, selector, property, value] of fixed) {
      const page = await openBoard({ ...steps, rowScale: 1.4 });
      expect(await computed(page, selector, property), `${selector} ${property}`).toBe(value);
    }
  });
});

describe("hover", () => {
  it.each([
    ["dark", DARK],
    ["light", LIGHT],
  ] as const)(
    "a root row lights up, a row in a group changes only its border (%s)",
    async (theme, palette) => {
      const page = await openBoard({ theme });
      await page.hover(`${rowOf("Wi-Fi")} .row-divider`);
      await settlesTo(page, rowOf("Wi-Fi"), "background-color", rgb(palette.surfaceHover));
      await settlesTo(page, rowOf("Wi-Fi"), "border-top-color", HOVER_BORDER);
      await page.hover(`${rowOf("Desk")} .row-divider`);
      await settlesTo(page, rowOf("Desk"), "border-top-color", HOVER_BORDER);
      expect(await computed(page, rowOf("Desk"), "background-color")).toBe(rgb(palette.surface));
    },
  );

  it("shows a group's pencil and those nested in it while its box is hovered", async () => {
    const page = await openBoard();
    const pencil = (title: string) => `${header(title)} > .group-edit-hover`;
    for (const title of ["Work", "", "Ideas"]) {
      expect(await computed(page, pencil(title), "opacity")).toBe("0");
    }
    await page.hover(`${header("Work")} > .group-title`);
    await settlesTo(page, pencil("Work"), "opacity", "1");
    await settlesTo(page, pencil(""), "opacity", "1");
    expect(await computed(page, pencil("Ideas"), "opacity")).toBe("0");
    // A row's pencil shows only over that row, not over its group.
    expect(await computed(page, `${rowOf("Desk")} .row-edit-hover`, "opacity")).toBe("0");
    await page.hover(`${rowOf("Desk")} .row-divider`);
    await settlesTo(page, `${rowOf("Desk")} .row-edit-hover`, "opacity", "1");
    expect(await computed(page, `${rowOf("Wi-Fi")} .row-edit-hover`, "opacity")).toBe("0");
  });

  it("shows a row's pencil when the keyboard focuses it", async () => {
    const page = await openBoard();
    // The view-mode title is out of the tab order: pin, edit, add, settings, then the first pencil.
    for (let i = 0; i < 5; i++) await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.className)).toContain(
      "row-edit-hover",
    );
    await settlesTo(page, `${rowOf("Wi-Fi")} .row-edit-hover`, "opacity", "1");
  });

  it.each([
    ["row copy", {}, `${rowOf("Wi-Fi")} .row-copy`, BLUE],
    ["row pencil", {}, `${rowOf("Wi-Fi")} .row-edit-hover`, BLUE],
    ["collapse", {}, `${header("Work")} .group-collapse`, BLUE],
    ["group pencil", {}, `${header("Ideas")} .group-edit-hover`, BLUE],
    ["done editing", { edit: true }, `${rowOf("Wi-Fi")} .row-exit-edit`, BLUE],
    ["row actions", { edit: true }, `${rowOf("Wi-Fi")} .row-actions-toggle`, BLUE],
    ["duplicate", { edit: true, actionsFor: rowOf("Wi-Fi") }, ".row-duplicate", BLUE],
    ["remove row", { edit: true, actionsFor: rowOf("Wi-Fi") }, ".row-remove", DANGER],
    ["group actions", { edit: true }, `${header("Ideas")} .group-actions-toggle`, BLUE],
    ["remove group", { edit: true, actionsFor: header("Ideas") }, ".group-remove", DANGER],
  ] as [string, Steps, string, string][])(
    "the %s button is a bare icon until hovered",
    async (_, steps, selector, hovered) => {
      const page = await openBoard({ theme: "light", ...steps });
      // The theme is applied after the first render, so the colours may still be
      // on their way from the dark palette.
      await settlesTo(page, selector, "background-color", NONE);
      await settlesTo(page, selector, "border-top-color", NONE);
      await settlesTo(page, selector, "color", rgb(LIGHT.textSecondary));
      await page.hover(selector);
      await settlesTo(page, selector, "background-color", hovered);
      await settlesTo(page, selector, "border-top-color", hovered);
      await settlesTo(page, selector, "color", WHITE);
    },
  );

  it("keeps the copied and open-failed marks, and a row's tint, while hovered", async () => {
    const page = await openBoard();
    // The marks live for a moment only; the classes stand in for them.
    await page.evaluate(() => {
      document.querySelector(".row-copy")!.classList.add("copied");
      document.querySelector(".link-button")!.classList.add("link-error");
    });
    await page.hover(".row-copy.copied");
    await settlesTo(page, ".row-copy.copied", "background-color", rgb("#16a34a"));
    expect(await computed(page, ".row-copy.copied", "color")).toBe(WHITE);
    await page.hover(".link-button.link-error");
    await settlesTo(page, ".link-button.link-error", "background-color", DANGER);
    await page.hover(`${rowOf("White")} .row-divider`);
    await page.waitForTimeout(300);
    expect(await computed(page, rowOf("White"), "background-color")).toBe(
      "rgba(255, 255, 255, 0.1)",
    );
  });

  it("leaves a colour button's fill to its colour when hovered", async () => {
    const page = await openBoard({ edit: true, actionsFor: rowOf("White") });
    await page.hover(".row-color-button");
    await page.waitForTimeout(300);
    const style = await computedAll(page, ".row-color-button", [
      "background-color",
      "border-top-width",
      "border-top-left-radius",
    ]);
    expect(style).toEqual({
      "background-color": WHITE,
      "border-top-width": "2px",
      "border-top-left-radius": "50%",
    });
  });

  it("marks swatches on hover: white for colours, blue for no colour, white and black", async () => {
    const page = await openBoard({
      theme: "dark",
      edit: true,
      actionsFor: rowOf("Wi-Fi"),
      palette: true,
    });
    const cases: [string, string, string][] = [
      ["[title='#8b5cf6']", NONE, WHITE],
      [".color-swatch-none", rgb(DARK.border), BLUE],
      [".color-swatch-white", rgb("#9aa0ab"), BLUE],
      [".color-swatch-black", rgb("#9aa0ab"), BLUE],
    ];
    for (const [selector, rest, hovered] of cases) {
      expect(await computed(page, selector, "border-top-color"), selector).toBe(rest);
      await page.hover(selector);
      expect(await computed(page, selector, "border-top-color"), selector).toBe(hovered);
    }
  });
});

describe("popovers", () => {
  it.each([
    ["add menu", { addMenu: true }, ".add-menu-wrap", ".add-menu", 38],
    ["settings panel", { settings: true }, ".settings-menu-wrap", ".settings-panel", 38],
    [
      "row actions menu",
      { edit: true, actionsFor: rowOf("Wi-Fi") },
      `${rowOf("Wi-Fi")} .row-actions-wrap`,
      ".row-actions-menu",
      30 * 1.4,
    ],
    [
      "group actions menu",
      { edit: true, actionsFor: header("Ideas") },
      `${header("Ideas")} .group-actions-wrap`,
      ".group-actions-menu",
      28 * 1.4,
    ],
    [
      "colour palette",
      { edit: true, actionsFor: rowOf("Wi-Fi"), palette: true },
      ".row-color-wrap",
      ".color-palette",
      28 * 1.4,
    ],
    ["link editor", { edit: true, linkEditor: true }, ".link-wrap", ".link-popover", 30 * 1.4],
  ] as [string, Steps, string, string, number][])(
    "the %s hangs below its box, right-aligned, above the board",
    async (_, steps, wrap, popover, top) => {
      const page = await openBoard({ ...steps, rowScale: 1.4 });
      const w = await box(page, wrap);
      const p = await box(page, popover);
      expect(p.x + p.width).toBeCloseTo(w.x + w.width, 0);
      expect(p.y - w.y).toBeCloseTo(top, 0);
      const style = await computedAll(page, popover, ["z-index", "box-shadow", "border-radius"]);
      expect(style).toEqual({
        "z-index": "30",
        "box-shadow": "rgba(0, 0, 0, 0.45) 0px 8px 24px 0px",
        "border-radius": "8px",
      });
      // It is drawn over the rows and groups below its box.
      const hit = await page.evaluate(
        ([x, y]) => document.elementFromPoint(x, y)?.closest(`[class]`)?.className ?? "",
        [p.x + p.width / 2, p.y + 3],
      );
      expect(hit).not.toMatch(/row-item|group-box/);
    },
  );

  it("lays out the add menu in one row, the settings panel at 280px, the palette in four columns", async () => {
    const menu = await openBoard({ addMenu: true });
    const tops = await menu
      .locator(".add-menu .icon-button")
      .evaluateAll((els) => els.map((e) => e.getBoundingClientRect().top));
    expect(tops).toHaveLength(5);
    expect(new Set(tops).size).toBe(1);

    const panel = await openBoard({ settings: true });
    const p = await box(panel, ".settings-panel");
    expect(p.width).toBeGreaterThanOrEqual(280);
    // The switches stay at the right end of their lines.
    const knob = await box(panel, ".switch");
    expect(p.x + p.width - (knob.x + knob.width)).toBeCloseTo(15, 0);

    const edit = await openBoard({ edit: true, actionsFor: rowOf("Wi-Fi"), palette: true });
    const swatches = await edit.locator(".color-swatch").evaluateAll((els) =>
      els.map((e) => {
        const r = e.getBoundingClientRect();
        return [Math.round(r.left), Math.round(r.top)];
      }),
    );
    expect(swatches).toHaveLength(11);
    expect(new Set(swatches.slice(0, 4).map(([, y]) => y)).size).toBe(1);
    expect(swatches[4][0]).toBe(swatches[0][0]);
    expect(swatches[4][1]).toBeGreaterThan(swatches[0][1]);
  });
});

describe("switches", () => {
  it("takes clicks anywhere on the switch and shows the state on its track", async () => {
    const page = await openBoard({ settings: true, theme: "light" });
    const shadows = page.locator(".settings-row").nth(1);
    expect(
      await computed(page, ".settings-row:nth-of-type(2) .switch-track", "background-color"),
    ).toBe(rgb(LIGHT.border));
    const b = await shadows.locator(".switch").boundingBox();
    await page.mouse.click(b!.x + b!.width - 4, b!.y + b!.height / 2);
    expect(await shadows.locator(".switch-input").isChecked()).toBe(true);
    const track = ".settings-row:nth-of-type(2) .switch-track";
    await settlesTo(page, track, "background-color", BLUE);
    await settlesTo(page, `${track} .switch-thumb`, "transform", "matrix(1, 0, 0, 1, 16, 0)");
    const thumb = await shadows.locator(".switch-thumb").boundingBox();
    expect([thumb!.x - b!.x, thumb!.y - b!.y, thumb!.width]).toEqual([18, 2, 16]);
    // The drop shadows follow the switch.
    expect(await page.getAttribute(".row-list", "class")).toContain("shadows-enabled");
  });
});

describe("the board file's notice", () => {
  it("wraps a long path inside a narrow window instead of running off its edge", async () => {
    const page = await board.open("unreadable=1", { width: 420, height: 600 });
    const notice = page.getByRole("alert");
    await expect.poll(() => notice.textContent(), { timeout: 5000 }).toMatch(/a-long-folder-name/);
    const sizes = await notice.evaluate((el) => ({
      scroll: el.scrollWidth,
      client: el.clientWidth,
      right: el.getBoundingClientRect().right,
    }));
    expect(sizes.scroll).toBeLessThanOrEqual(sizes.client);
    expect(sizes.right).toBeLessThanOrEqual(420);
  });
});

describe("shadows and the frame", () => {
  const DROP = "rgba(0, 0, 0, 0.25) 0px 1px 2px 0px, rgba(0, 0, 0, 0.18) 0px 3px 8px 0px";
  const RING = "rgb(154, 160, 171) 0px 0px 0px 1px inset";

  it.each([
    ["off", false, ["none", "none", "none", RING]],
    ["on", true, [DROP, DROP, DROP, RING]],
  ] as [string, boolean, string[]][])("with drop shadows %s", async (_, shadows, expected) => {
    const page = await openBoard({ shadows });
    const selectors = [rowOf("Wi-Fi"), rowOf("Desk"), groupOf("Work"), rowOf("White")];
    const actual = [];
    for (const selector of selectors) actual.push(await computed(page, selector, "box-shadow"));
    expect(actual).toEqual(expected);
  });

  it("scrolls only the row list, with its own 10px scrollbar", async () => {
    const page = await openBoard({}, { width: 600, height: 320 });
    const sizes = await page.evaluate(() => {
      const list = document.querySelector<HTMLElement>(".row-list")!;
      return {
        doc: document.documentElement.scrollHeight - document.documentElement.clientHeight,
        overflow: list.scrollHeight > list.clientHeight,
        bar: list.offsetWidth - list.clientWidth,
      };
    });
    expect(sizes).toEqual({ doc: 0, overflow: true, bar: 10 });
    await page.mouse.wheel(0, 400);
    expect((await box(page, ".toolbar")).y).toBe(0);
  });

  it("turns the chevron of a collapsed group and strikes a done item through", async () => {
    const page = await openBoard();
    const turned = await page.$eval(`${header("Archive")} .group-collapse svg`, (el) => {
      const m = new DOMMatrix(getComputedStyle(el).transform);
      return [m.a, m.b, m.c, m.d].map((v) => Math.round(v));
    });
    expect(turned).toEqual([0, -1, 1, 0]);
    expect(await computed(page, `${header("Work")} .group-collapse svg`, "transform")).toBe("none");
    const done = await computedAll(page, ".row-text.checked-text", [
      "text-decoration-line",
      "opacity",
    ]);
    expect(done).toEqual({ "text-decoration-line": "line-through", opacity: "0.6" });
  });

  it.each([
    ["view", false, "default", "text", "default", "default"],
    ["edit", true, "text", "text", "default", "text"],
  ])(
    "uses the arrow cursor on read-only fields in %s mode",
    async (_, edit, rowTitle, emptyGroupTitle, fullGroupTitle, toolbarTitle) => {
      const page = await openBoard({ edit });
      expect(await computed(page, `${rowOf("Wi-Fi")} .row-title`, "cursor")).toBe(rowTitle);
      expect(await computed(page, `${header("Ideas")} > .group-title`, "cursor")).toBe(
        emptyGroupTitle,
      );
      expect(await computed(page, `${header("Work")} > .group-title`, "cursor")).toBe(
        fullGroupTitle,
      );
      expect(await computed(page, ".toolbar-title", "cursor")).toBe(toolbarTitle);
    },
  );
});

describe("drag ghosts", () => {
  const GHOST = "rgba(0, 0, 0, 0.45) 0px 12px 28px 0px";
  const DROP = "rgba(0, 0, 0, 0.25) 0px 1px 2px 0px, rgba(0, 0, 0, 0.18) 0px 3px 8px 0px";

  /** Presses the drag handle of `item` and moves the pointer down a little. */
  async function drag(page: Page, item: string) {
    const handle = await box(page, `${item} .drag-handle`);
    await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
    await page.mouse.down();
    await page.mouse.move(handle.x + handle.width / 2, handle.y + 30, { steps: 4 });
    await page.waitForSelector(".dragging");
  }

  it.each([
    ["row", rowOf("Wi-Fi"), "dark", false, GHOST],
    ["row", rowOf("Wi-Fi"), "light", true, GHOST],
    ["group", groupOf("Ideas"), "dark", false, GHOST],
    ["group", groupOf("Ideas"), "light", true, DROP],
  ] as [string, string, "dark" | "light", boolean, string][])(
    "the %s ghost lies over the list and lets the pointer through (%s, drop shadows %s)",
    async (_, item, theme, shadows, shadow) => {
      const page = await openBoard({ theme, shadows, edit: true });
      await drag(page, item);
      await page.screenshot({ path: join(OUT, `drag-${theme}-${_}.png`) });
      const list = await box(page, ".row-list");
      // The right edge is measured inside the list's scrollbar, if any.
      const clientWidth = await page.$eval(".row-list", (el) => el.clientWidth);
      const g = await box(page, ".dragging");
      expect(g.x - list.x).toBeCloseTo(12, 0);
      expect(list.x + clientWidth - (g.x + g.width)).toBeCloseTo(12, 0);
      const style = await computedAll(page, ".dragging", [
        "position",
        "z-index",
        "background-color",
        "border-top-color",
        "box-shadow",
        "cursor",
      ]);
      expect(style).toEqual({
        position: "absolute",
        "z-index": "20",
        "background-color": rgb(theme === "light" ? LIGHT.surfaceHover : DARK.surfaceHover),
        "border-top-color": BLUE,
        "box-shadow": shadow,
        cursor: "grabbing",
      });
      const under = await page.evaluate(
        ([x, y]) => document.elementFromPoint(x, y)?.closest(".dragging") ?? null,
        [g.x + g.width / 2, g.y + g.height / 2],
      );
      expect(under).toBeNull();
      await page.mouse.up();
    },
  );
});

describe("screenshots of the board view", () => {
  for (const theme of ["dark", "light"] as const) {
    it(`${theme}: view mode, settings, edit mode, menus and the link editor`, async () => {
      const shots: [string, Steps][] = [
        ["view", { theme }],
        ["settings", { theme, settings: true, shadows: true, rowScale: 1.15 }],
        ["edit", { theme, edit: true }],
        ["edit-menus", { theme, edit: true, actionsFor: rowOf("Wi-Fi"), palette: true }],
        ["edit-link", { theme, edit: true, linkEditor: true }],
      ];
      for (const [name, steps] of shots) {
        const page = await openBoard(steps, { width: 800, height: 720 });
        if (name === "view") await page.hover(`${rowOf("Desk")} .row-divider`);
        await page.waitForTimeout(250);
        await page.screenshot({ path: join(OUT, `board-${theme}-${name}.png`) });
        const sideways = await page.evaluate(
          () => document.documentElement.scrollWidth - document.documentElement.clientWidth,
        );
        expect(sideways, name).toBe(0);
      }
    });
  }
});
