import {
  ROOT_CONTAINER_ID,
  insertAt,
  mapGroup,
  mapRow,
  structureKey,
  takeItem,
  withoutRow,
  type BoardItem,
} from "../model";
import { group, row } from "../test/boards";
import {
  changedInPlace,
  dropSlotAt,
  findDropTarget,
  nestSlides,
  parentsOf,
  planSlides,
  reinsertDragged,
  slidesInView,
  slotIndexAt,
  type Measure,
  type Rect,
} from "./engine";

// A board laid out as the views would draw it, 400 pixels wide, tops and heights by hand:
//
//   r1            0..40
//   G            50..250   (header 50..80)
//     g1         80..110
//     g2        115..145
//     H         150..240   (header 150..170)
//       h1      175..205
//   r2          260..300
//   E           310..350   (empty)
//   C           360..400   (collapsed, holds c1)
const board: BoardItem[] = [
  row("r1"),
  group("G", [row("g1"), row("g2"), group("H", [row("h1")])]),
  row("r2"),
  group("E"),
  group("C", [row("c1")], { collapsed: true }),
];

const SPANS: Record<string, [number, number]> = {
  r1: [0, 40],
  G: [50, 200],
  g1: [80, 30],
  g2: [115, 30],
  H: [150, 90],
  h1: [175, 30],
  r2: [260, 40],
  E: [310, 40],
  C: [360, 40],
};

const rect = (id: string): Rect => {
  const [top, height] = SPANS[id];
  return { left: 0, top, width: 400, height };
};

/** Rectangles of the items drawn in `items` (nothing inside a collapsed group, nor `hidden`). */
function measureOf(items: readonly BoardItem[], hidden?: string): Measure {
  const drawn = new Map<string, Set<string>>();
  const groups = new Set<string>();
  const walk = (list: readonly BoardItem[], containerId: string) => {
    const ids = new Set<string>();
    drawn.set(containerId, ids);
    for (const item of list) {
      const id = item.kind === "row" ? item.row.id : item.group.id;
      if (id === hidden || !SPANS[id]) continue;
      ids.add(id);
      if (item.kind === "row") continue;
      groups.add(id);
      if (!item.group.collapsed) walk(item.group.children, id);
    }
  };
  walk(items, ROOT_CONTAINER_ID);
  return {
    groupRect: (id) => (groups.has(id) ? rect(id) : undefined),
    itemRect: (containerId, id) => (drawn.get(containerId)?.has(id) ? rect(id) : undefined),
  };
}

describe("slotIndexAt", () => {
  const measure = measureOf(board);
  const root = board;
  it.each([
    { name: "above the first row's middle: first", y: 5, dragging: "r2", index: 0 },
    { name: "exactly at a middle: after that sibling", y: 20, dragging: "r2", index: 1 },
    { name: "just above a middle", y: 19.99, dragging: "r2", index: 0 },
    { name: "below every middle: the end", y: 390, dragging: "r2", index: 4 },
    { name: "the dragged item is not counted", y: 300, dragging: "r1", index: 2 },
  ])("$name", ({ y, dragging, index }) => {
    expect(slotIndexAt(ROOT_CONTAINER_ID, root, dragging, y, measure)).toBe(index);
  });

  it("skips siblings that have no element", () => {
    const none: Measure = { groupRect: () => undefined, itemRect: () => undefined };
    expect(slotIndexAt(ROOT_CONTAINER_ID, root, "r2", 5, none)).toBe(4);
    // r1 is drawn elsewhere only: under G it counts as not drawn.
    expect(slotIndexAt("G", [row("r1"), row("g1")], "x", 5, measureOf(board))).toBe(1);
  });
});

describe("findDropTarget and dropSlotAt", () => {
  // A group that holds no group, and the tree with it at the root.
  const lone = group("L", [row("l1")]);
  const withLone = [...board, lone];

  it.each([
    { name: "a row over a root group's row", dragging: "r1", x: 10, y: 90, into: "G", index: 0 },
    {
      name: "a row over the inner group: the deeper one",
      dragging: "r1",
      x: 10,
      y: 200,
      into: "H",
      index: 1,
    },
    {
      name: "a row exactly on the inner group's top border",
      dragging: "r1",
      x: 10,
      y: 150,
      into: "H",
      index: 0,
    },
    {
      name: "a row exactly on the right border",
      dragging: "r1",
      x: 400,
      y: 150,
      into: "H",
      index: 0,
    },
    {
      name: "a row just outside the right border",
      dragging: "r1",
      x: 400.5,
      y: 150,
      into: "root",
      index: 1,
    },
    { name: "a row over an empty group", dragging: "r1", x: 10, y: 330, into: "E", index: 0 },
    {
      name: "a row over a collapsed group: its end",
      dragging: "r1",
      x: 10,
      y: 361,
      into: "C",
      index: 1,
    },
    {
      name: "a row between groups: the root list",
      dragging: "g1",
      x: 10,
      y: 280,
      into: "root",
      index: 3,
    },
    {
      name: "a row out of its group to the top",
      dragging: "g1",
      x: 10,
      y: 1,
      into: "root",
      index: 0,
    },
  ])("$name", ({ dragging, x, y, into, index }) => {
    const measure = measureOf(board, dragging);
    expect(dropSlotAt(board, dragging, { x, y }, measure)).toEqual({ containerId: into, index });
  });

  it.each([
    { name: "over a root group: nested there", x: 10, y: 90, into: "G", index: 0 },
    { name: "over a group inside a group: into the outer one", x: 10, y: 200, into: "G", index: 3 },
    { name: "over a collapsed root group", x: 10, y: 380, into: "C", index: 1 },
    { name: "over nothing: the root list", x: 10, y: 280, into: "root", index: 3 },
  ])("a group that holds no group $name", ({ x, y, into, index }) => {
    const measure = measureOf(withLone, "L");
    expect(dropSlotAt(withLone, "L", { x, y }, measure)).toEqual({ containerId: into, index });
  });

  it("keeps a group that holds a group in the root list, placed by the middles", () => {
    // r0 is not drawn (no place of its own above), yet it still counts in the index.
    const tree = [row("r0"), ...board];
    const measure = measureOf(tree, "G");
    expect(findDropTarget(tree, "G", { x: 10, y: 330 }, measure)).toBeUndefined();
    expect(dropSlotAt(tree, "G", { x: 10, y: 330 }, measure)).toEqual({
      containerId: "root",
      index: 4,
    });
  });

  it("never targets the dragged group itself, nor a group that is not drawn", () => {
    // The dragged group's element may linger in the registry for a render; it still does not count.
    const stale: Measure = {
      groupRect: (id) => (SPANS[id] ? rect(id) : undefined),
      itemRect: () => undefined,
    };
    expect(findDropTarget([group("E"), lone], "E", { x: 10, y: 330 }, stale)).toBeUndefined();
    const none: Measure = { groupRect: () => undefined, itemRect: () => undefined };
    expect(findDropTarget(board, "r1", { x: 10, y: 200 }, none)).toBeUndefined();
  });

  it("takes the first in pre-order among equally deep groups that overlap", () => {
    const overlapping: Measure = {
      groupRect: (id) =>
        id === "E" || id === "C" ? { left: 0, top: 0, width: 10, height: 10 } : undefined,
      itemRect: () => undefined,
    };
    expect(findDropTarget(board, "r1", { x: 5, y: 5 }, overlapping)?.group.id).toBe("E");
  });
});

describe("reinsertDragged", () => {
  it("moves the item and opens a collapsed target", () => {
    const moved = reinsertDragged(board, "r1", { containerId: "C", index: 1 });
    expect(structureKey(moved)).toBe(
      structureKey([
        group("G", [row("g1"), row("g2"), group("H", [row("h1")])]),
        row("r2"),
        group("E"),
        group("C", [row("c1"), row("r1")]),
      ]),
    );
    const c = moved.find((item) => item.kind === "group" && item.group.id === "C");
    expect(c?.kind === "group" && c.group.collapsed).toBe(false);
  });

  it.each([
    { name: "the slot it already holds", id: "r1", slot: { containerId: "root", index: 0 } },
    { name: "its own slot inside a group", id: "g2", slot: { containerId: "G", index: 1 } },
    { name: "an item no longer in the tree", id: "gone", slot: { containerId: "root", index: 0 } },
    // The slot came from the last render; the newest tree no longer holds that group.
    { name: "a container that is gone", id: "r1", slot: { containerId: "gone", index: 0 } },
    { name: "a container inside the dragged group", id: "G", slot: { containerId: "H", index: 0 } },
    { name: "a group holding a group into a group", id: "G", slot: { containerId: "E", index: 0 } },
    { name: "a group into a group inside a group", id: "E", slot: { containerId: "H", index: 0 } },
  ])("leaves the very same list for $name", ({ id, slot }) => {
    expect(reinsertDragged(board, id, slot)).toBe(board);
  });

  it("lets a row go into a group inside a group, and a group into a root group", () => {
    expect(structureKey(reinsertDragged(board, "r2", { containerId: "H", index: 0 }))).toContain(
      "g:H:[r:r2|r:h1]",
    );
    expect(structureKey(reinsertDragged(board, "E", { containerId: "G", index: 0 }))).toContain(
      "g:G:[g:E:[]|r:g1",
    );
  });
});

describe("planSlides", () => {
  const at = (left: number, top: number, width = 100, height = 30): Rect => ({
    left,
    top,
    width,
    height,
  });
  it.each([
    { name: "moved down", last: at(0, 0), now: at(0, 40), slide: { dx: 0, dy: -40 } },
    {
      name: "moved sideways into a group",
      last: at(0, 100),
      now: at(12, 60),
      slide: { dx: -12, dy: 40 },
    },
    { name: "half a pixel exactly", last: at(0, 0), now: at(0, 0.5), slide: { dx: 0, dy: -0.5 } },
    { name: "under half a pixel both ways", last: at(0, 0), now: at(0.4, 0.4), slide: null },
    { name: "4,000 pixels exactly", last: at(0, 0), now: at(0, 4000), slide: { dx: 0, dy: -4000 } },
    { name: "over 4,000 pixels down", last: at(0, 0), now: at(0, 4000.5), slide: null },
    { name: "over 4,000 pixels sideways", last: at(4001, 0), now: at(0, 10), slide: null },
    { name: "not displayed", last: at(0, 0), now: at(0, 40, 0, 0), slide: null },
    { name: "a new item", last: undefined, now: at(0, 40), slide: null },
  ])("$name", ({ last, now, slide }) => {
    const lastRects = new Map(last ? [["a", last]] : []);
    expect(planSlides(new Map([["a", now]]), lastRects)).toEqual(
      slide ? [{ id: "a", ...slide }] : [],
    );
  });
});

describe("slidesInView", () => {
  // The view runs from 0 to 500. G holds g1, g2 and H, which holds h1.
  const parents = parentsOf(board);
  const span = (top: number, height = 30): Rect => ({ left: 0, top, width: 100, height });
  it.each<{
    name: string;
    now: Record<string, number>;
    was: Record<string, number>;
    seen: string[];
  }>([
    { name: "moved within the view", now: { r1: 100 }, was: { r1: 60 }, seen: ["r1"] },
    { name: "moved into the view", now: { r1: 100 }, was: { r1: 3000 }, seen: ["r1"] },
    { name: "moved out of the view", now: { r1: 3000 }, was: { r1: 100 }, seen: ["r1"] },
    { name: "partly in the view", now: { r1: -20 }, was: { r1: -40 }, seen: ["r1"] },
    { name: "moved far below the view", now: { r1: 3000 }, was: { r1: 2900 }, seen: [] },
    { name: "ending right at the view's top", now: { r1: -30 }, was: { r1: -60 }, seen: [] },
    {
      name: "inside a group that slides in view: carried along, though far off itself",
      now: { G: 400, h1: 2000 },
      was: { G: 300, h1: 1900 },
      seen: ["G", "h1"],
    },
    {
      name: "inside groups far off, the outer one sliding",
      now: { G: 3000, H: 3100, h1: 3150 },
      was: { G: 2900, H: 3000, h1: 3050 },
      seen: [],
    },
    {
      name: "inside a group that does not slide: by its own places",
      now: { g1: 3000, g2: 100 },
      was: { g1: 2900, g2: 60 },
      seen: ["g2"],
    },
  ])("$name", ({ now, was, seen }) => {
    const toRects = (tops: Record<string, number>) =>
      new Map(Object.entries(tops).map(([id, top]) => [id, span(top)]));
    const slides = Object.keys(now).map((id) => ({ id, dx: 0, dy: 10 }));
    const kept = slidesInView(slides, toRects(now), toRects(was), parents, 0, 500);
    expect(kept.map(({ id }) => id)).toEqual(seen);
  });
});

describe("nestSlides", () => {
  // G holds g1 and H, which holds h1.
  const parents = parentsOf(board);
  const ids = ["r1", "G", "g1", "g2", "H", "h1", "r2"];
  it.each([
    {
      name: "a group moving with what it holds: the group alone slides",
      slides: { G: [0, 40], g1: [0, 40], g2: [0, 40], H: [0, 40], h1: [0, 40], r2: [0, 40] },
      own: { G: [0, 40], r2: [0, 40] },
    },
    {
      name: "a row moving inside a moving group: by its displacement less the group's",
      slides: { G: [0, -30], g1: [0, -30], g2: [0, 10], H: [0, -30], h1: [0, -30] },
      own: { G: [0, -30], g2: [0, 40] },
    },
    {
      name: "an inner group: each level takes its share of the way",
      slides: { G: [0, 20], H: [5, 50], h1: [5, 80] },
      own: { G: [0, 20], H: [5, 30], h1: [0, 30], g1: [0, -20], g2: [0, -20] },
    },
    {
      name: "an item that stands still in a moving group is held at its place",
      slides: { G: [0, 25] },
      own: { G: [0, 25], g1: [0, -25], g2: [0, -25], H: [0, -25] },
    },
    {
      name: "no group slides: every item by its own displacement",
      slides: { r1: [0, 12], g2: [0, -8] },
      own: { r1: [0, 12], g2: [0, -8] },
    },
  ])("$name", ({ slides, own }) => {
    const planned = Object.entries(slides).map(([id, [dx, dy]]) => ({ id, dx, dy }));
    const result = nestSlides(planned, ids, parents);
    expect(Object.fromEntries(result.map(({ id, dx, dy }) => [id, [dx, dy]]))).toEqual(own);
  });
});

describe("changedInPlace", () => {
  const text = (items: BoardItem[], id: string) =>
    mapRow(items, id, (r) => ({ ...r, text: "changed" }));
  it.each([
    { name: "no change", after: () => board, changed: [] },
    { name: "a root row's text", after: () => text(board, "r1"), changed: ["r1"] },
    {
      name: "a row's text in an inner group: the row and the groups on its path",
      after: () => text(board, "h1"),
      changed: ["G", "H", "h1"],
    },
    {
      name: "a group's title",
      after: () => mapGroup(board, "H", (h) => ({ ...h, title: "new" })),
      changed: ["G", "H"],
    },
    { name: "a removed row", after: () => withoutRow(board, "g2"), changed: null },
    {
      name: "a row moved within its group",
      after: () => {
        const taken = takeItem(board, "g1")!;
        return insertAt(taken.items, "G", 1, taken.item);
      },
      changed: null,
    },
    {
      name: "a group collapsed",
      after: () => mapGroup(board, "H", (h) => ({ ...h, collapsed: true })),
      changed: null,
    },
    {
      name: "a row put in a group's place with the same id",
      after: () => [row("r1"), row("G"), ...board.slice(2)],
      changed: null,
    },
  ])("$name", ({ after, changed }) => {
    expect(changedInPlace(board, after())).toEqual(changed);
  });
});
