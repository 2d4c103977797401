// Computed styles of the board that a user sees: both palettes, the row
// scale and what stays fixed, hover rules, popovers, switches, drag ghosts
// and drop shadows. Runs in Chromium against the static fixture board.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { computed, computedAll, startStyleHarness, type StyleHarness } from "./style_harness";
import type { BoardOptions } from "./fixtures/style_board";

let harness: StyleHarness;
beforeAll(async () => {
  harness = await startStyleHarness();
});
afterAll(async () => {
  await harness?.close();
});

/** "#rrggbb" or "#rrggbbaa" as the browser writes a computed colour. */
function rgb(hex: string): string {
  const n = (i: number) => parseInt(hex.slice(i, i + 2), 16);
  if (hex.length === 9) {
    const alpha = Math.round((n(7) / 255) * 100) / 100;
    return `rgba(${n(1)}, ${n(3)}, ${n(5)}, ${alpha})`;
  }
  return `rgb(${n(1)}, ${n(3)}, ${n(5)})`;
}

const px = (value: string) => parseFloat(value);

/** Waits until a computed property settles on a value (colours change over 0.15s). */
async function settlesTo(page: Page, selector: string, property: string, value: string) {
  await expect.poll(() => computed(page, selector, property), { timeout: 3000 }).toBe(value);
}

async function box(page: Page, selector: string) {
  const b = await page.locator(selector).first().boundingBox();
  if (!b) throw new Error(`${selector} is not shown`);
  return b;
}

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

describe("palettes", () => {
  it.each([
    ["no theme attribute", undefined, DARK],
    ['"dark"', "dark", DARK],
    ['"light"', "light", LIGHT],
    ['"Light" (only the exact value selects light)', "Light", DARK],
  ])("%s", async (_, theme, palette) => {
    const page = await harness.open({ theme });
    expect(await computed(page, "html", "color-scheme")).toBe(palette.scheme);
    expect(await computed(page, "body", "background-color")).toBe(rgb(palette.bg));
    expect(await computed(page, ".toolbar", "background-color")).toBe(rgb(palette.surface));
    expect(await computed(page, ".toolbar", "border-bottom-color")).toBe(rgb(palette.border));
    expect(await computed(page, "[data-row=r-full]", "background-color")).toBe(
      rgb(palette.surface),
    );
    expect(await computed(page, "[data-row=r-full] .row-title", "color")).toBe(
      rgb(palette.textPrimary),
    );
    expect(await computed(page, "[data-row=r-full] .row-text", "color")).toBe(
      rgb(palette.textSecondary),
    );
    expect(await computed(page, "[aria-label=Settings]", "background-color")).toBe(
      rgb(palette.surfaceHover),
    );
    // The accent does not change with the theme.
    const edit = await harness.open({ theme, edit: true });
    expect(await computed(edit, "[aria-label='Done editing'].active", "background-color")).toBe(
      rgb("#3b82f6"),
    );
    expect(await computed(edit, "[data-row=r-full] .row-title", "background-color")).toBe(
      rgb(palette.surfaceHover),
    );
  });

  it("uses the base font on the page and the note, and the title font on titles and texts", async () => {
    const page = await harness.open();
    const base = "Inter, Avenir, Helvetica, Arial, sans-serif";
    const root = await computedAll(page, "html", ["font-family", "font-size", "line-height"]);
    expect(root).toEqual({ "font-family": base, "font-size": "15px", "line-height": "21px" });
    expect(await computed(page, ".row-note-text", "font-family")).toBe(base);
    for (const selector of [
      ".toolbar-title",
      ".row-title",
      "[data-row=r-full] .row-text",
      ".group-title",
    ]) {
      expect(await computed(page, selector, "font-family")).toMatch(/^"Segoe UI Variable Display"/);
    }
  });
});

describe("row scale", () => {
  it.each([
    ["absent", undefined, 1],
    ["0.85", 0.85, 0.85],
    ["1.4", 1.4, 1.4],
  ])("scales rows and groups with the factor %s", async (_, rowScale, s) => {
    const page = await harness.open({ rowScale, edit: true, actionsFor: "r-full" });
    const row = await computedAll(page, "[data-row=r-full]", [
      "padding-top",
      "padding-right",
      "padding-left",
      "column-gap",
    ]);
    expect(px(row["padding-top"])).toBeCloseTo(10 * s);
    expect(px(row["padding-right"])).toBeCloseTo(12 * s);
    expect(px(row["column-gap"])).toBeCloseTo(12 * s);
    // The left padding of a row in edit mode does not scale.
    expect(row["padding-left"]).toBe("6px");
    const scaled: [string, string, number][] = [
      ["[data-row=r-full] .row-title", "font-size", 14],
      ["[data-row=r-full] .row-text", "font-size", 14],
      [".row-note-text", "font-size", 14],
      [".group-title", "font-size", 14],
      ["[data-row=r-full] .drag-handle", "width", 18],
      ["[data-row=r-done] .check-toggle", "width", 20],
      ["[data-row=r-full] .row-exit-edit", "width", 24],
      [".row-duplicate", "height", 24],
      [".link-button", "width", 24],
      [".group-collapse", "width", 22],
      ["[data-group=g-outer] .group-actions-toggle", "height", 22],
      ["[data-group=g-outer]", "padding-top", 8],
      ["[data-group=g-empty]", "padding-top", 6],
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

  it("keeps the toolbar, its popovers, the link editor, the palette and the list frame fixed at 1.4", async () => {
    const fixed: [BoardOptions, string, string, string][] = [
      [{}, ".toolbar", "padding", "14px 18px"],
      [{}, ".toolbar-title", "font-size", "15px"],
      [{}, "[aria-label=Settings]", "width", "30px"],
      [{}, ".row-list", "padding", "12px"],
      [{}, ".row-list", "row-gap", "8px"],
      [{}, "[data-row=r-full]", "border-top-width", "1px"],
      [{}, "[data-row=r-full]", "border-radius", "8px"],
      [{}, "[data-group=g-outer]", "border-top-left-radius", "10px"],
      [{ addMenu: true }, ".add-menu .icon-button", "height", "30px"],
      [{ settings: true }, ".settings-label", "font-size", "14px"],
      [{ settings: true }, ".settings-panel", "padding", "14px"],
      [{ edit: true, linkFor: "r-link" }, ".link-input", "font-size", "13px"],
      [{ edit: true, linkFor: "r-link" }, ".link-type-option", "font-size", "12px"],
      [{ edit: true, linkFor: "r-link" }, ".link-confirm", "width", "26px"],
      [{ edit: true, linkFor: "r-link" }, ".link-popover", "width", "240px"],
      [{ edit: true, actionsFor: "r-full", colorFor: "r-full" }, ".color-swatch", "width", "20px"],
      [
        { edit: true, actionsFor: "r-full", colorFor: "r-full" },
        ".color-palette",
        "padding",
        "8px",
      ],
    ];
    for (const [options, selector, property, value] of fixed) {
      const page = await harness.open({ ...options, rowScale: 1.4 });
      expect(await computed(page, selector, property), `${selector} ${property}`).toBe(value);
    }
  });

  it("reads 14px by 16.8px of padding and 19.6px texts at 1.4 in view mode", async () => {
    const page = await harness.open({ rowScale: 1.4 });
    const row = await computedAll(page, "[data-row=r-full]", ["padding-top", "padding-left"]);
    expect(px(row["padding-top"])).toBeCloseTo(14);
    expect(px(row["padding-left"])).toBeCloseTo(16.8);
    expect(px(await computed(page, "[data-row=r-full] .row-text", "font-size"))).toBeCloseTo(19.6);
  });
});

describe("hover", () => {
  it.each([
    ["dark", DARK],
    ["light", LIGHT],
  ])(
    "a root row lights up, a row in a group changes only its border (%s)",
    async (theme, palette) => {
      const page = await harness.open({ theme });
      await page.hover("[data-row=r-full] .row-divider");
      await settlesTo(page, "[data-row=r-full]", "background-color", rgb(palette.surfaceHover));
      await settlesTo(page, "[data-row=r-full]", "border-top-color", rgb("#3a3a42"));
      await page.hover("[data-row=r-inner] .row-divider");
      await settlesTo(page, "[data-row=r-inner]", "border-top-color", rgb("#3a3a42"));
      expect(await computed(page, "[data-row=r-inner]", "background-color")).toBe(
        rgb(palette.surface),
      );
    },
  );

  it("shows a group's pencil and those of the groups nested in it while its box is hovered", async () => {
    const page = await harness.open();
    const pencil = (group: string) => `[data-group=${group}] > .group-header > .group-edit-hover`;
    for (const group of ["g-outer", "g-nested", "g-empty"]) {
      expect(await computed(page, pencil(group), "opacity")).toBe("0");
    }
    await page.hover("[data-group=g-outer] > .group-header > .group-title");
    await settlesTo(page, pencil("g-outer"), "opacity", "1");
    await settlesTo(page, pencil("g-nested"), "opacity", "1");
    expect(await computed(page, pencil("g-empty"), "opacity")).toBe("0");
    // A row's pencil shows only over that row, not over its group.
    expect(await computed(page, "[data-row=r-inner] .row-edit-hover", "opacity")).toBe("0");
    await page.hover("[data-row=r-inner] .row-divider");
    await settlesTo(page, "[data-row=r-inner] .row-edit-hover", "opacity", "1");
    expect(await computed(page, "[data-row=r-full] .row-edit-hover", "opacity")).toBe("0");
  });

  it("shows a row's pencil when the keyboard focuses it", async () => {
    const page = await harness.open();
    await page.mouse.move(790, 590);
    // The view-mode title is out of the tab order: pin, edit, add, settings, then the first pencil.
    for (let i = 0; i < 5; i++) await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.className)).toContain(
      "row-edit-hover",
    );
    await settlesTo(page, "[data-row=r-full] .row-edit-hover", "opacity", "1");
  });

  const BLUE = rgb("#3b82f6");
  const DANGER = rgb("#ef4444");
  const WHITE = rgb("#ffffff");
  it.each([
    ["row copy", {}, "[data-row=r-full] .row-copy", BLUE],
    ["row pencil", {}, "[data-row=r-full] .row-edit-hover", BLUE],
    ["collapse", {}, "[data-group=g-outer] .group-collapse", BLUE],
    ["group pencil", {}, "[data-group=g-empty] .group-edit-hover", BLUE],
    ["done editing", { edit: true }, "[data-row=r-full] .row-exit-edit", BLUE],
    ["row actions", { edit: true }, "[data-row=r-full] .row-actions-toggle", BLUE],
    ["duplicate", { edit: true, actionsFor: "r-full" }, ".row-duplicate", BLUE],
    ["remove row", { edit: true, actionsFor: "r-full" }, ".row-remove", DANGER],
    ["group actions", { edit: true }, "[data-group=g-empty] .group-actions-toggle", BLUE],
    ["remove group", { edit: true, actionsFor: "g-empty" }, ".group-remove", DANGER],
  ] as [string, BoardOptions, string, string][])(
    "the %s button is a bare icon until hovered",
    async (_, options, selector, hovered) => {
      const page = await harness.open({ theme: "light", ...options });
      expect(await computed(page, selector, "background-color")).toBe("rgba(0, 0, 0, 0)");
      expect(await computed(page, selector, "border-top-color")).toBe("rgba(0, 0, 0, 0)");
      expect(await computed(page, selector, "color")).toBe(rgb(LIGHT.textSecondary));
      await page.hover(selector);
      await settlesTo(page, selector, "background-color", hovered);
      await settlesTo(page, selector, "border-top-color", hovered);
      await settlesTo(page, selector, "color", WHITE);
    },
  );

  it("keeps the copied, open-failed and colour looks while hovered", async () => {
    const page = await harness.open({ edit: false });
    await page.evaluate(() => {
      document.querySelector("[data-row=r-full] .row-copy")!.classList.add("copied");
      document.querySelector(".link-button")!.classList.add("link-error");
    });
    await page.hover("[data-row=r-full] .row-copy");
    await settlesTo(page, "[data-row=r-full] .row-copy", "background-color", rgb("#16a34a"));
    expect(await computed(page, "[data-row=r-full] .row-copy", "color")).toBe(WHITE);
    await page.hover(".link-button");
    await settlesTo(page, ".link-button", "background-color", DANGER);
    // A coloured row keeps its tint when hovered.
    await page.hover("[data-group=g-outer] > .group-header > .group-title");
    await page.hover("[data-row=r-white] .row-divider");
    await page.waitForTimeout(300);
    expect(await computed(page, "[data-row=r-white]", "background-color")).toBe(rgb("#ffffff1a"));

    const edit = await harness.open({ edit: true, actionsFor: "r-white" });
    await edit.hover(".row-color-button");
    await edit.waitForTimeout(300);
    expect(await computed(edit, ".row-color-button", "background-color")).toBe(WHITE);
    expect(await computed(edit, ".row-color-button", "border-top-width")).toBe("2px");
    expect(await computed(edit, ".row-color-button", "border-top-left-radius")).toBe("50%");
  });

  it("marks swatches on hover: white for colours, blue for no colour, white and black", async () => {
    const page = await harness.open({ edit: true, actionsFor: "r-full", colorFor: "r-full" });
    const cases: [string, string, string][] = [
      ["[title='#8b5cf6']", "rgba(0, 0, 0, 0)", WHITE],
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
      { edit: true, actionsFor: "r-full" },
      "[data-row=r-full] .row-actions-wrap",
      ".row-actions-menu",
      30 * 1.4,
    ],
    [
      "group actions menu",
      { edit: true, actionsFor: "g-empty" },
      "[data-group=g-empty] .group-actions-wrap",
      ".group-actions-menu",
      28 * 1.4,
    ],
    [
      "colour palette",
      { edit: true, actionsFor: "r-full", colorFor: "r-full" },
      ".row-color-wrap",
      ".color-palette",
      28 * 1.4,
    ],
    ["link editor", { edit: true, linkFor: "r-link" }, ".link-wrap", ".link-popover", 30 * 1.4],
  ] as [string, BoardOptions, string, string, number][])(
    "the %s hangs below its box, right-aligned, above the board",
    async (_, options, wrap, popover, top) => {
      const page = await harness.open({ ...options, rowScale: 1.4 });
      const w = await box(page, wrap);
      const p = await box(page, popover);
      expect(p.x + p.width).toBeCloseTo(w.x + w.width, 0);
      expect(p.y - w.y).toBeCloseTo(top, 0);
      const style = await computedAll(page, popover, ["z-index", "box-shadow", "border-radius"]);
      expect(style["z-index"]).toBe("30");
      expect(style["box-shadow"]).toBe("rgba(0, 0, 0, 0.45) 0px 8px 24px 0px");
      expect(style["border-radius"]).toBe("8px");
      // The popover is drawn over whatever lies below its box.
      const hit = await page.evaluate(
        ([x, y]) => document.elementFromPoint(x, y)?.closest("[class]")?.className ?? "",
        [p.x + p.width / 2, p.y + 3],
      );
      expect(hit).not.toMatch(/row-item|group-box/);
    },
  );

  it("lays out the popovers' contents: the menus in a row, the palette in four columns", async () => {
    const page = await harness.open({ addMenu: true, settings: false });
    const menu = await page
      .locator(".add-menu .icon-button")
      .evaluateAll((els) => els.map((e) => e.getBoundingClientRect().top));
    expect(new Set(menu).size).toBe(1);
    expect(menu).toHaveLength(5);

    const panel = await harness.open({ settings: true });
    expect((await box(panel, ".settings-panel")).width).toBeGreaterThanOrEqual(280);
    // The switch and the readout stay at the right end of their lines.
    const p = await box(panel, ".settings-panel");
    const knob = await box(panel, ".switch");
    expect(p.x + p.width - (knob.x + knob.width)).toBeCloseTo(15, 0);

    const edit = await harness.open({ edit: true, actionsFor: "r-full", colorFor: "r-full" });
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
    const page = await harness.open({ settings: true, theme: "light" });
    const sw = page.locator(".settings-row").nth(0);
    expect(await computed(page, ".switch-track", "background-color")).toBe(rgb(LIGHT.border));
    const b = await box(page, ".switch");
    await page.mouse.click(b.x + b.width - 4, b.y + b.height / 2);
    expect(await sw.locator(".switch-input").isChecked()).toBe(true);
    await settlesTo(page, ".switch-track", "background-color", rgb("#3b82f6"));
    await settlesTo(page, ".switch-thumb", "transform", "matrix(1, 0, 0, 1, 16, 0)");
    const thumb = await box(page, ".switch-thumb");
    expect([thumb.x - b.x, thumb.y - b.y, thumb.width]).toEqual([18, 2, 16]);
  });
});

describe("drag ghosts and drop shadows", () => {
  const GHOST = "rgba(0, 0, 0, 0.45) 0px 12px 28px 0px";
  const DROP = "rgba(0, 0, 0, 0.25) 0px 1px 2px 0px, rgba(0, 0, 0, 0.18) 0px 3px 8px 0px";
  const RING = "rgb(154, 160, 171) 0px 0px 0px 1px inset";

  it("places the ghosts over the row list and lets the pointer through", async () => {
    const page = await harness.open({ edit: true, ghosts: true });
    const list = await box(page, ".row-list");
    const clientWidth = await page.$eval(".row-list", (el) => el.clientWidth);
    for (const ghost of ["[data-ghost=row]", "[data-ghost=group]"]) {
      const g = await box(page, ghost);
      expect(g.x - list.x).toBeCloseTo(12, 0);
      // The right edge is measured inside the list's scrollbar.
      expect(list.x + clientWidth - (g.x + g.width)).toBeCloseTo(12, 0);
      const style = await computedAll(page, ghost, [
        "position",
        "z-index",
        "background-color",
        "border-top-color",
        "cursor",
      ]);
      expect(style).toEqual({
        position: "absolute",
        "z-index": "20",
        "background-color": rgb(DARK.surfaceHover),
        "border-top-color": rgb("#3b82f6"),
        cursor: "grabbing",
      });
      const under = await page.evaluate(
        ([x, y]) => document.elementFromPoint(x, y)?.closest("[data-ghost]") ?? null,
        [g.x + g.width / 2, g.y + g.height / 2],
      );
      expect(under).toBeNull();
    }
  });

  it.each([
    ["off", false, [GHOST, GHOST, "none", "none", RING]],
    ["on", true, [GHOST, DROP, DROP, DROP, RING]],
  ] as [string, boolean, string[]][])("with drop shadows %s", async (_, shadows, expected) => {
    const page = await harness.open({ edit: true, ghosts: true, shadows });
    const selectors = [
      "[data-ghost=row]",
      "[data-ghost=group]",
      "[data-row=r-full]",
      "[data-group=g-outer]",
      "[data-row=r-white]",
    ];
    const actual = [];
    for (const selector of selectors) actual.push(await computed(page, selector, "box-shadow"));
    expect(actual).toEqual(expected);
  });
});

describe("frame and details", () => {
  it("scrolls only the row list, with its own 10px scrollbar", async () => {
    const page = await harness.open({}, { width: 600, height: 320 });
    const sizes = await page.evaluate(() => {
      const list = document.querySelector<HTMLElement>(".row-list")!;
      return {
        doc: document.documentElement.scrollHeight - document.documentElement.clientHeight,
        overflow: list.scrollHeight > list.clientHeight,
        bar: list.offsetWidth - list.clientWidth,
      };
    });
    expect(sizes).toEqual({ doc: 0, overflow: true, bar: 10 });
    expect((await box(page, ".toolbar")).y).toBe(0);
  });

  it("turns the chevron of a collapsed group and strikes a done item through", async () => {
    const page = await harness.open();
    await expect
      .poll(() => computed(page, "[data-group=g-closed] .group-collapse svg", "transform"))
      .toMatch(/^matrix\(0, -1, 1, 0, 0, 0\)$|^matrix\(6\.\d+e-17, -1, 1, 6\.\d+e-17, 0, 0\)$/);
    expect(await computed(page, "[data-group=g-outer] .group-collapse svg", "transform")).toBe(
      "none",
    );
    const done = await computedAll(page, "[data-row=r-done] .row-text", [
      "text-decoration-line",
      "opacity",
    ]);
    expect(done).toEqual({ "text-decoration-line": "line-through", opacity: "0.6" });
  });

  it.each([
    ["view", false, "default", "text", "default"],
    ["edit", true, "text", "text", "default"],
  ])(
    "uses the arrow cursor on read-only fields in %s mode",
    async (_, edit, rowTitle, emptyGroupTitle, fullGroupTitle) => {
      const page = await harness.open({ edit });
      expect(await computed(page, "[data-row=r-full] .row-title", "cursor")).toBe(rowTitle);
      expect(await computed(page, "[data-group=g-empty] .group-title", "cursor")).toBe(
        emptyGroupTitle,
      );
      expect(
        await computed(page, "[data-group=g-outer] > .group-header > .group-title", "cursor"),
      ).toBe(fullGroupTitle);
      expect(await computed(page, ".toolbar-title", "cursor")).toBe(edit ? "text" : "default");
    },
  );
});
