// Dragging rows and groups on the real board view in Chromium, with real layout and pointer
// events, and the slides that follow every change of the items.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { BoardItem } from "../../page/src/model";
import { group, row } from "../../page/src/test/boards";
import { startDragHarness, type DragHarness } from "./drag_harness";

let harness: DragHarness;
beforeAll(async () => {
  harness = await startDragHarness();
}, 180_000);
afterAll(async () => {
  await harness?.close();
});

/** A full row whose title is its id, so the page shows which row is which. */
const r = (id: string) => row(id, { title: id });
const g = (id: string, children: BoardItem[] = [], collapsed = false) =>
  group(id, children, { collapsed });

interface Box {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}
type Boxes = Record<string, Box>;
type Aim = (boxes: Boxes) => { x: number; y: number };

const SLIDE_SETTLE_MS = 350;

/**
 * The order and nesting on screen, by title: "a|G[b|H[c]]"; a collapsed group as "C(closed)".
 * The ghost is left out.
 */
function structure(page: Page): Promise<string> {
  return page.evaluate(() => {
    const title = (el: Element) =>
      (
        el.querySelector(
          el.classList.contains("group-box")
            ? ":scope > .group-header > .group-title"
            : ":scope > .row-title",
        ) as HTMLInputElement | null
      )?.value ?? "?";
    const walk = (parent: Element): string =>
      [...parent.children]
        .filter(
          (el) =>
            (el.classList.contains("row-item") || el.classList.contains("group-box")) &&
            !el.classList.contains("dragging"),
        )
        .map((el) => {
          if (el.classList.contains("row-item")) return title(el);
          const body = el.querySelector(":scope > .group-body");
          if (body) return `${title(el)}[${walk(body)}]`;
          const hasChildren = el.querySelector(":scope > .group-header > .group-collapse");
          return hasChildren ? `${title(el)}(closed)` : `${title(el)}[]`;
        })
        .join("|");
    return walk(document.querySelector(".row-list")!);
  });
}

/** The on-screen boxes of every drawn row and group (not the ghost), by title. */
function boxes(page: Page): Promise<Boxes> {
  return page.evaluate(() => {
    const out: Record<string, Box> = {};
    for (const el of document.querySelectorAll(
      ".row-item:not(.dragging), .group-box:not(.dragging)",
    )) {
      const field = el.querySelector(
        el.classList.contains("group-box")
          ? ":scope > .group-header > .group-title"
          : ":scope > .row-title",
      ) as HTMLInputElement | null;
      const b = el.getBoundingClientRect();
      out[field?.value ?? "?"] = { x: b.x, y: b.y, width: b.width, height: b.height };
    }
    return out;
  });
}

async function handleOf(page: Page, title: string) {
  const selector = `:is(.row-item:has(> .row-title[value="${title}"]), .group-box:has(> .group-header > .group-title[value="${title}"])):not(.dragging)`;
  const handle = page.locator(selector).first().locator(".drag-handle").first();
  const box = await handle.boundingBox();
  if (!box) throw new Error(`no handle on ${title}`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/**
 * Presses the handle of `title`, moves the pointer to each aim in turn (each worked out from
 * the layout as it stands once the previous step has settled) and releases.
 */
async function drag(page: Page, title: string, aims: Aim[]) {
  const start = await handleOf(page, title);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  for (const aim of aims) {
    await page.waitForSelector(".dragging");
    const point = aim(await boxes(page));
    await page.mouse.move(point.x, point.y);
    await page.waitForTimeout(SLIDE_SETTLE_MS);
  }
  await page.mouse.up();
}

const cx = (b: Box) => b.x + b.width / 2;
const upperHalf =
  (id: string): Aim =>
  (bs) => ({ x: cx(bs[id]), y: bs[id].y + 2 });
const lowerHalf =
  (id: string): Aim =>
  (bs) => ({
    x: cx(bs[id]),
    y: bs[id].y + bs[id].height - 2,
  });
const middle =
  (id: string, dy = 0): Aim =>
  (bs) => ({
    x: cx(bs[id]),
    y: bs[id].y + bs[id].height / 2 + dy,
  });
const topEdge =
  (id: string): Aim =>
  (bs) => ({ x: cx(bs[id]), y: bs[id].y });

const flat = [r("a"), r("b"), r("c"), r("d")];

describe("dragging", () => {
  it.each<{ name: string; items: BoardItem[]; drag: string; aims: Aim[]; after: string }>([
    {
      name: "over the upper half of the first row: first",
      items: flat,
      drag: "c",
      aims: [upperHalf("a")],
      after: "c|a|b|d",
    },
    {
      name: "over the lower half of the last row: last",
      items: flat,
      drag: "a",
      aims: [lowerHalf("d")],
      after: "b|c|d|a",
    },
    {
      name: "exactly at a row's middle: after it",
      items: flat,
      drag: "d",
      aims: [middle("b")],
      after: "a|b|d|c",
    },
    {
      name: "just above a row's middle: before it",
      items: flat,
      drag: "d",
      aims: [middle("b", -0.5)],
      after: "a|d|b|c",
    },
    {
      name: "a row over a collapsed group: its end, opened",
      items: [r("a"), g("C", [r("c1")], true), r("b")],
      drag: "a",
      aims: [middle("C")],
      after: "C[c1|a]|b",
    },
    {
      name: "a row over an empty group: into it",
      items: [r("a"), g("E"), r("b")],
      drag: "a",
      aims: [middle("E")],
      after: "E[a]|b",
    },
    {
      name: "a row over a group inside a group: into the inner one",
      items: [r("a"), g("G", [r("g1"), g("H", [r("h1")])])],
      drag: "a",
      aims: [lowerHalf("h1")],
      after: "G[g1|H[h1|a]]",
    },
    {
      name: "a row exactly on an inner group's top border: into it",
      items: [r("a"), g("G", [r("g1"), g("H", [r("h1")])])],
      drag: "a",
      aims: [topEdge("H")],
      after: "G[g1|H[a|h1]]",
    },
    {
      name: "a group that holds no group over a root group: nested there",
      items: [g("L", [r("l1")]), g("G", [r("g1")])],
      drag: "L",
      aims: [upperHalf("g1")],
      after: "G[L[l1]|g1]",
    },
    {
      name: "a group that holds no group over a group inside a group: next to the inner one",
      items: [g("L", [r("l1")]), g("G", [r("g1"), g("H", [r("h1")])])],
      drag: "L",
      aims: [lowerHalf("h1")],
      after: "G[g1|H[h1]|L[l1]]",
    },
    {
      name: "a group that holds a group over another group: stays in the root list",
      items: [r("a"), g("G", [g("H", [r("h1")])]), g("E"), r("b")],
      drag: "G",
      aims: [lowerHalf("E")],
      after: "a|E[]|G[H[h1]]|b",
    },
    {
      name: "a row out of a group and back to the root list",
      items: [g("G", [r("g1"), r("g2")]), r("a")],
      drag: "g1",
      aims: [lowerHalf("a")],
      after: "G[g2]|a|g1",
    },
  ])("$name", async ({ items, drag: dragged, aims, after }) => {
    const page = await harness.open({ items });
    await drag(page, dragged, aims);
    expect(await structure(page)).toBe(after);
    // The drag has ended: no ghost, the item is drawn in its place again.
    expect(await page.locator(".dragging").count()).toBe(0);
  });

  it("changes nothing while the pointer stays within one slot: no save, no slide, no undo step", async () => {
    const page = await harness.open({ items: flat });
    const saves = () =>
      page.evaluate(
        () => window.hostCalls.filter((call) => call.cmd === "plugin:fs|write_text_file").length,
      );
    const before = await saves();
    // With b lifted out, everything from the lower half of a to the upper half of c is b's slot.
    await drag(page, "b", [lowerHalf("a"), middle("a", 3), upperHalf("c"), middle("c", -3)]);
    await page.waitForTimeout(700);
    expect(await structure(page)).toBe("a|b|c|d");
    expect(await saves()).toBe(before);
    expect(await page.evaluate(() => window.slides)).toEqual([]);
    await page.keyboard.press("Control+z");
    await page.waitForTimeout(100);
    expect(await structure(page)).toBe("a|b|c|d");
  });

  it("does nothing outside edit mode", async () => {
    const page = await harness.open({ items: flat }, { edit: false });
    expect(await page.locator(".drag-handle").count()).toBe(0);
    const a = (await boxes(page)).a;
    await page.mouse.move(a.x + 8, a.y + a.height / 2);
    await page.mouse.down();
    await page.mouse.move(a.x + 8, (await boxes(page)).d.y + 30, { steps: 5 });
    expect(await page.locator(".dragging").count()).toBe(0);
    await page.mouse.up();
    expect(await structure(page)).toBe("a|b|c|d");
  });

  it("keeps the ghost under the pointer at its grab offset with the list scrolled", async () => {
    const items = Array.from({ length: 40 }, (_, i) => r(`row${i}`));
    const page = await harness.open({ items });
    await page.evaluate(() => {
      document.querySelector(".row-list")!.scrollTop = 500;
    });
    const start = await handleOf(page, "row15");
    const rowBox = (await boxes(page)).row15;
    const grab = start.y - rowBox.y;
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    const ghost = page.locator(".dragging");
    // At first the ghost covers the item's own place.
    await expect.poll(async () => (await ghost.boundingBox())?.y).toBeCloseTo(rowBox.y, 0);
    for (const y of [start.y + 37, start.y - 120, start.y + 5]) {
      await page.mouse.move(start.x, y);
      await expect.poll(async () => (await ghost.boundingBox())?.y).toBeCloseTo(y - grab, 0);
    }
    // The user scrolls on; the ghost catches up at the next movement.
    await page.evaluate(() => {
      document.querySelector(".row-list")!.scrollTop += 80;
    });
    await page.mouse.move(start.x, start.y + 6);
    await expect
      .poll(async () => (await ghost.boundingBox())?.y)
      .toBeCloseTo(start.y + 6 - grab, 0);
    await page.mouse.up();
  });
});

describe("the slide after a change of the items", () => {
  /** The vertical start offset of each slide that started, by title. */
  async function offsets(page: Page): Promise<Record<string, number>> {
    await page.waitForTimeout(SLIDE_SETTLE_MS);
    const log = await page.evaluate(() => window.slides);
    const dy = (transform: string) => {
      const m = /matrix\(([^)]*)\)/.exec(transform);
      return m ? Number(m[1].split(",")[5]) : 0;
    };
    return Object.fromEntries(log.map((s) => [s.title, dy(s.transform)]));
  }

  /** The slides that started, by title, with the side they started from. */
  async function slides(page: Page) {
    const side = (dy: number) => (dy > 0 ? "from below" : dy < 0 ? "from above" : "from its place");
    return Object.fromEntries(
      Object.entries(await offsets(page)).map(([title, dy]) => [title, side(dy)]),
    );
  }

  const removeRow = async (page: Page, title: string) => {
    await page
      .locator(`.row-item:has(> .row-title[value='${title}'])`)
      .getByTitle("More actions")
      .click();
    await page.getByRole("button", { name: "Remove row" }).click();
  };

  it("slides the rows below a new group down and shows the new group at once", async () => {
    const page = await harness.open({ items: flat });
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.getByRole("button", { name: "Add group" }).click();
    expect(await slides(page)).toEqual({
      a: "from above",
      b: "from above",
      c: "from above",
      d: "from above",
    });
    const newGroup = page.locator(".group-box").first();
    expect(await newGroup.evaluate((el) => (el as HTMLElement).style.transform)).toBe("");
  });

  it("slides the items below a removed row up into the freed space", async () => {
    const page = await harness.open({ items: [r("a"), r("b"), g("G", [r("g1")]), r("c")] });
    await removeRow(page, "b");
    expect(await structure(page)).toBe("a|G[g1]|c");
    // The group's row rides on the group's slide: it has no slide of its own.
    expect(await slides(page)).toEqual({ G: "from below", c: "from below" });
    // Once done, every item stands at its place.
    const transforms = await page.evaluate(() =>
      [...document.querySelectorAll(".row-item, .group-box")].map(
        (el) => getComputedStyle(el).transform,
      ),
    );
    expect(new Set(transforms)).toEqual(new Set(["none"]));
  });

  it.each([
    { name: "a short jump slides", hidden: 5, slides: { after: "from below" } },
    { name: "a jump of over 4,000 pixels does not", hidden: 120, slides: {} },
  ])("collapsing a group: $name", async ({ hidden, slides: expected }) => {
    const children = Array.from({ length: hidden }, (_, i) => r(`in${i}`));
    const page = await harness.open({ items: [g("G", children), r("after")] }, { edit: false });
    const shift = await page.evaluate(() => document.querySelector(".group-body")!.clientHeight);
    expect(shift > 4000).toBe(hidden > 100);
    await page.getByRole("button", { name: "Collapse group" }).click();
    expect(await slides(page)).toEqual(expected);
  });

  it("does not count a scroll of the list since the last change as a move", async () => {
    const items = Array.from({ length: 30 }, (_, i) => r(`row${i}`));
    const page = await harness.open({ items });
    const step = await page.evaluate(() => {
      const rows = document.querySelectorAll(".row-item");
      return rows[1].getBoundingClientRect().top - rows[0].getBoundingClientRect().top;
    });
    await page.evaluate(() => {
      document.querySelector(".row-list")!.scrollTop = 300;
    });
    await page.waitForTimeout(100);
    await removeRow(page, "row10");
    const moved = await offsets(page);
    // Every row below slides up by one row's place, not by the distance scrolled as well.
    expect(Object.keys(moved)).toContain("row11");
    for (const dy of Object.values(moved)) {
      expect(dy).toBeGreaterThan(0);
      expect(dy).toBeLessThanOrEqual(step + 1);
    }
  });

  it("slides the rows of a group that was far from the view at the last change, once scrolled to", async () => {
    // Far from the view, the rows inside a group are not measured.
    const groups = Array.from({ length: 12 }, (_, n) =>
      g(
        `G${n}`,
        Array.from({ length: 8 }, (_, i) => r(`g${n}r${i}`)),
      ),
    );
    const page = await harness.open({ items: groups });
    const scrollToGroup = (n: number) =>
      page.evaluate((n) => {
        const target = document.querySelectorAll(".group-box")[n];
        const list = document.querySelector(".row-list")!;
        list.scrollTop += target.getBoundingClientRect().top - list.getBoundingClientRect().top;
      }, n);
    await scrollToGroup(10);
    await page.waitForTimeout(100);
    await removeRow(page, "g10r2");
    await page.waitForTimeout(SLIDE_SETTLE_MS);
    // Measured afresh at the top (a menu opened and closed there), then back without a change.
    await scrollToGroup(0);
    await page.waitForTimeout(100);
    await page
      .locator(".row-item:has(> .row-title[value='g0r0'])")
      .getByTitle("More actions")
      .click();
    await page.getByTitle("More actions").first().click();
    await page.waitForTimeout(100);
    await scrollToGroup(10);
    await page.waitForTimeout(100);
    await page.evaluate(() => (window.slides = []));
    await page.keyboard.press("Control+z");
    expect(await structure(page)).toContain("G10[g10r0|g10r1|g10r2|g10r3");
    const moved = await slides(page);
    for (let i = 3; i < 8; i++) expect(moved[`g10r${i}`]).toBe("from above");
  });

  it.each([
    {
      where: "inside a group of hundreds",
      items: [
        g(
          "G",
          Array.from({ length: 300 }, (_, i) => r(`in${i}`)),
        ),
      ],
      count: 300,
    },
    {
      where: "among a thousand rows outside any group",
      items: Array.from({ length: 1000 }, (_, i) => r(`in${i}`)),
      count: 1000,
    },
  ])("slides the rows near the view $where, and measures none far from it", async (board) => {
    const page = await harness.open({ items: board.items });
    const middle = board.count / 2;
    // The removed row stands a few rows into the view: the rows above it on screen stay, so
    // the browser's scroll anchoring keeps the view where it is and the rows below slide up.
    await page.evaluate((at) => {
      const target = [...document.querySelectorAll(".row-item")][at];
      const list = document.querySelector(".row-list")!;
      list.scrollTop += target.getBoundingClientRect().top - list.getBoundingClientRect().top;
    }, middle - 3);
    await page.waitForTimeout(100);
    await removeRow(page, `in${middle}`);
    const moved = await slides(page);
    for (let i = middle + 1; i < middle + 10; i++) expect(moved[`in${i}`]).toBe("from below");
    expect(moved[`in${board.count - 1}`]).toBeUndefined();
  });

  it("slides from the places of the new layout after the window was resized", async () => {
    const items = [r("a"), g("G", [r("g1")]), r("b"), r("c")];
    const page = await harness.open({ items });
    const step = await page.evaluate(() => {
      const rows = document.querySelectorAll(".row-list > *");
      return rows[1].getBoundingClientRect().top - rows[0].getBoundingClientRect().top;
    });
    await page.setViewportSize({ width: 420, height: 500 });
    await page.waitForTimeout(100);
    await removeRow(page, "a");
    const moved = await offsets(page);
    expect(Object.keys(moved).sort()).toEqual(["G", "b", "c"]);
    // Each by one place (less what the slide has done by the time it is logged).
    for (const dy of Object.values(moved)) {
      expect(dy).toBeGreaterThan(step - 3);
      expect(dy).toBeLessThanOrEqual(step + 0.5);
    }
  });

  it.each([
    { name: "a letter in a row's text slides nothing", type: "full", keys: "x", expected: {} },
    {
      name: "a new line in a note slides the rows below down",
      type: "note",
      keys: "Enter",
      expected: { b: "from above", G: "from above" },
    },
  ] as const)("typing: $name", async ({ type, keys, expected }) => {
    const page = await harness.open({
      items: [row("a", { title: "a", type, text: "one" }), r("b"), g("G", [r("g1")])],
    });
    const field = page.locator(".row-item").first().locator(".row-text");
    await field.click();
    await page.keyboard.press("End");
    await page.evaluate(() => {
      window.slides = [];
    });
    await page.keyboard.press(keys);
    expect(await slides(page)).toEqual(expected);
  });

  it("slides the item back when a drag step is undone", async () => {
    const page = await harness.open({ items: flat });
    await drag(page, "a", [lowerHalf("d")]);
    expect(await structure(page)).toBe("b|c|d|a");
    await page.evaluate(() => {
      window.slides = [];
    });
    await page.keyboard.press("Control+z");
    expect(await structure(page)).toBe("a|b|c|d");
    const back = await slides(page);
    expect(back.a).toBe("from below");
    expect(back.d).toBe("from above");
  });
});

describe("the slide of a group that moves with what it holds", () => {
  interface Sampled {
    readonly before: Record<string, number>;
    readonly frames: Record<string, number>[];
  }

  /** The top on screen of every row and group by title, at every frame while `act` plays out. */
  async function sample(page: Page, act: () => Promise<void>): Promise<Sampled> {
    await page.evaluate(() => {
      const tops = () => {
        const out: Record<string, number> = {};
        for (const el of document.querySelectorAll(".row-item, .group-box")) {
          const field = el.querySelector(
            el.classList.contains("group-box")
              ? ":scope > .group-header > .group-title"
              : ":scope > .row-title",
          ) as HTMLInputElement | null;
          if (field) out[field.value] = el.getBoundingClientRect().top;
        }
        return out;
      };
      const state = { before: tops(), frames: [] as Record<string, number>[], on: true };
      const frame = () => {
        if (!state.on) return;
        state.frames.push(tops());
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
      (window as unknown as { sampled: typeof state }).sampled = state;
    });
    await act();
    await page.waitForTimeout(SLIDE_SETTLE_MS + 100);
    return page.evaluate(() => {
      const state = (window as unknown as { sampled: Sampled & { on: boolean } }).sampled;
      state.on = false;
      return { before: state.before, frames: state.frames };
    });
  }

  /**
   * Every item is shown on the way from its former place to its new one at every frame: never
   * beyond either end, as an item would be that took its group's translation on top of its own.
   */
  function expectOneGlide({ before, frames }: Sampled, moving: string[]) {
    const after = frames[frames.length - 1];
    for (const title of moving) {
      expect(Math.abs(after[title] - before[title]), `${title} moved`).toBeGreaterThan(10);
    }
    for (const [title, from] of Object.entries(before)) {
      const to = after[title];
      if (to === undefined) continue;
      const span = Math.abs(to - from);
      for (const shown of frames.map((f) => f[title])) {
        expect(Math.abs(shown - from) + Math.abs(shown - to), title).toBeLessThanOrEqual(span + 1);
      }
    }
    // The slides did play: some frame showed the group between its two places.
    const group = moving[0];
    expect(
      frames.some(
        (f) => Math.abs(f[group] - before[group]) > 1 && Math.abs(f[group] - after[group]) > 1,
      ),
    ).toBe(true);
  }

  it("a removed row above: the group, its rows and its inner group glide up once", async () => {
    const page = await harness.open({
      items: [r("a"), g("G", [r("g1"), g("H", [r("h1")])]), r("b")],
    });
    await page.locator(".row-item:has(> .row-title[value='a'])").getByTitle("More actions").click();
    const sampled = await sample(page, () =>
      page.getByRole("button", { name: "Remove row" }).click(),
    );
    expect(await structure(page)).toBe("G[g1|H[h1]]|b");
    expectOneGlide(sampled, ["G", "g1", "H", "h1", "b"]);
  });

  it("a redone drag into a group: the group glides up while the row glides down into it", async () => {
    const page = await harness.open({ items: [r("a"), g("G", [r("g1"), r("g2")]), r("b")] });
    await drag(page, "a", [lowerHalf("g2")]);
    expect(await structure(page)).toBe("G[g1|g2|a]|b");
    await page.keyboard.press("Control+z");
    await page.waitForTimeout(SLIDE_SETTLE_MS);
    expect(await structure(page)).toBe("a|G[g1|g2]|b");
    const sampled = await sample(page, () => page.keyboard.press("Control+Shift+z"));
    expect(await structure(page)).toBe("G[g1|g2|a]|b");
    expectOneGlide(sampled, ["G", "g1", "g2", "a"]);
  });
});
