// The drag engine's decisions, as functions of the tree and of measured rectangles, so that they
// can be reasoned about (and tested) without a layout. The hooks beside this file read the
// rectangles from the page and apply the results.
//
// Nesting: a row may go into any drawn group under the pointer, at any depth, or into the root
// list; a group that holds no group may go into a group of the root list other than itself, or
// into the root list; a group that holds a group moves only within the root list. Groups
// therefore never nest more than two levels deep.

import {
  ROOT_CONTAINER_ID,
  containerItems,
  findGroup,
  insertAt,
  itemId,
  listGroupsWithDepth,
  structureKey,
  takeItem,
} from "../model";
import type { BoardGroup, BoardItem, ContainerId, GroupAtDepth } from "../model";

/** How long a moved item slides from its former place to its new one. */
export const MOVE_ANIMATION_MS = 220;
/** A displacement below this in both directions is not worth a slide. */
export const MOVE_MIN_DELTA_PX = 0.5;
/** A displacement beyond this in either direction jumps: a slide that long reads as noise. */
export const MOVE_MAX_JUMP_PX = 4000;

export interface Rect {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

export interface Point {
  readonly x: number;
  readonly y: number;
}

/** Where the dragged item goes: a container and an index counted without the dragged item. */
export interface DropSlot {
  readonly containerId: ContainerId;
  readonly index: number;
}

/** The on-screen rectangles the engine may ask for; undefined for an element that is not drawn. */
export interface Measure {
  /** The group's `group-box` element. */
  groupRect(groupId: string): Rect | undefined;
  /** The element of an item drawn directly in the container. */
  itemRect(containerId: ContainerId, itemId: string): Rect | undefined;
}

type Items = readonly BoardItem[];

function hasSubgroups(group: BoardGroup): boolean {
  return group.children.some((child) => child.kind === "group");
}

function contains(rect: Rect, { x, y }: Point): boolean {
  return (
    rect.top <= y && y <= rect.top + rect.height && rect.left <= x && x <= rect.left + rect.width
  );
}

/**
 * The deepest drawn group under the pointer that the dragged item may enter, the first in
 * pre-order among equally deep ones; undefined for none. Borders count as inside.
 */
export function findDropTarget(
  items: Items,
  draggingId: string,
  point: Point,
  measure: Pick<Measure, "groupRect">,
): GroupAtDepth | undefined {
  const dragged = findGroup(items, draggingId);
  if (dragged && hasSubgroups(dragged)) return undefined;
  let target: GroupAtDepth | undefined;
  for (const candidate of listGroupsWithDepth(items)) {
    // A dragged group may enter only a group of the root list, and never itself; since it
    // holds no group here, nothing below it is of depth 0 either.
    if (dragged && (candidate.depth > 0 || candidate.group.id === draggingId)) continue;
    if (target && candidate.depth <= target.depth) continue;
    const rect = measure.groupRect(candidate.group.id);
    if (rect && contains(rect, point)) target = candidate;
  }
  return target;
}

/**
 * The index among the siblings (the dragged item left out) before the first drawn sibling
 * whose vertical middle is strictly below the pointer; the end when there is none.
 */
export function slotIndexAt(
  containerId: ContainerId,
  siblings: Items,
  draggingId: string,
  y: number,
  measure: Pick<Measure, "itemRect">,
): number {
  let index = 0;
  for (const sibling of siblings) {
    const id = itemId(sibling);
    if (id === draggingId) continue;
    const rect = measure.itemRect(containerId, id);
    if (rect && y < rect.top + rect.height / 2) return index;
    index++;
  }
  return index;
}

/** The slot under the pointer for the item being dragged, from the items of the last render. */
export function dropSlotAt(
  items: Items,
  draggingId: string,
  point: Point,
  measure: Measure,
): DropSlot {
  const target = findDropTarget(items, draggingId, point, measure);
  if (!target) {
    return {
      containerId: ROOT_CONTAINER_ID,
      index: slotIndexAt(ROOT_CONTAINER_ID, items, draggingId, point.y, measure),
    };
  }
  const { group } = target;
  if (group.collapsed || group.children.length === 0) {
    const others = group.children.filter((child) => itemId(child) !== draggingId);
    return { containerId: group.id, index: others.length };
  }
  return {
    containerId: group.id,
    index: slotIndexAt(group.id, group.children, draggingId, point.y, measure),
  };
}

// Whether the item may sit in the container of the tree: rows anywhere, a group only in the
// root list or, when it holds no group, in a group of the root list.
function mayEnter(tree: Items, item: BoardItem, containerId: ContainerId): boolean {
  if (containerId === ROOT_CONTAINER_ID) return true;
  if (!containerItems(tree, containerId)) return false;
  if (item.kind === "row") return true;
  if (hasSubgroups(item.group)) return false;
  return tree.some((top) => top.kind === "group" && top.group.id === containerId);
}

/**
 * The tree with the dragged item moved to the slot; `items` itself when the order and nesting
 * would not change, so that a movement within one slot causes no change at all.
 *
 * The slot was found in the items of the last render, while this applies to the newest ones.
 * Should the two differ (an undo in between) so that the container is gone, lies inside the
 * dragged group, or may no longer take the item, `items` stays as it is: inserting into a
 * missing container would lose the item, and the nesting rules hold for the newest tree too.
 */
export function reinsertDragged(items: Items, draggingId: string, slot: DropSlot): Items {
  const taken = takeItem(items, draggingId);
  if (!taken) return items;
  if (!mayEnter(taken.items, taken.item, slot.containerId)) return items;
  const moved = insertAt(taken.items, slot.containerId, slot.index, taken.item);
  return structureKey(moved) === structureKey(items) ? items : moved;
}

/** A slide to start: the element is shown `dx`, `dy` pixels from its new place at first. */
export interface PlannedSlide {
  readonly id: string;
  readonly dx: number;
  readonly dy: number;
}

/**
 * Which of the measured items slide, and from how far. An item slides when it was measured at
 * the last change, is displayed (not 0 by 0), moved at least half a pixel in some direction and
 * no more than 4,000 pixels in either.
 */
export function planSlides(
  measured: ReadonlyMap<string, Rect>,
  lastRects: ReadonlyMap<string, Rect>,
): PlannedSlide[] {
  const slides: PlannedSlide[] = [];
  for (const [id, rect] of measured) {
    if (rect.width === 0 && rect.height === 0) continue;
    const last = lastRects.get(id);
    if (!last) continue;
    const dx = last.left - rect.left;
    const dy = last.top - rect.top;
    if (Math.abs(dx) < MOVE_MIN_DELTA_PX && Math.abs(dy) < MOVE_MIN_DELTA_PX) continue;
    if (Math.abs(dx) > MOVE_MAX_JUMP_PX || Math.abs(dy) > MOVE_MAX_JUMP_PX) continue;
    slides.push({ id, dx, dy });
  }
  return slides;
}

/**
 * Each element's own translation, given where each item is to be shown at first (`slides`) and
 * the group each item is drawn in (`parentOf`). A translation moves an element together with
 * everything drawn inside it, so an item inside a sliding group is translated by its
 * displacement less the group's: every item is shown at its former place at first and glides
 * once to its new one. An item that is not to slide (new, displaced too little or too far) but
 * sits in a sliding group gets the group's translation taken off, so it stands at its new place.
 */
export function nestSlides(
  slides: readonly PlannedSlide[],
  ids: Iterable<string>,
  parentOf: ReadonlyMap<string, string>,
): PlannedSlide[] {
  const shown = new Map(slides.map((slide) => [slide.id, slide]));
  const out: PlannedSlide[] = [];
  for (const id of ids) {
    const own = shown.get(id);
    const parentId = parentOf.get(id);
    const parent = parentId === undefined ? undefined : shown.get(parentId);
    const dx = (own?.dx ?? 0) - (parent?.dx ?? 0);
    const dy = (own?.dy ?? 0) - (parent?.dy ?? 0);
    if (Math.abs(dx) < MOVE_MIN_DELTA_PX && Math.abs(dy) < MOVE_MIN_DELTA_PX) continue;
    out.push({ id, dx, dy });
  }
  return out;
}

/**
 * The slides that can be seen: those of items whose former or new place lies between `top` and
 * `bottom` (the row list's view with a margin, in the coordinates of the places), and every
 * slide inside a group that slides itself, as the group carries it along. A slide of an item
 * outside the view is never seen, and leaving it out spares the engine the styles and frames
 * of everything that moved on a large board.
 */
export function slidesInView(
  slides: readonly PlannedSlide[],
  rects: ReadonlyMap<string, Rect>,
  former: ReadonlyMap<string, Rect>,
  parentOf: ReadonlyMap<string, string>,
  top: number,
  bottom: number,
): PlannedSlide[] {
  const sliding = new Set(slides.map(({ id }) => id));
  const within = (rect: Rect | undefined) =>
    rect !== undefined && rect.top < bottom && rect.top + rect.height > top;
  const kept = new Map<string, boolean>();
  const keep = (id: string): boolean => {
    let result = kept.get(id);
    if (result === undefined) {
      // The nearest enclosing group that slides carries the item, if its slide is kept.
      let carrier = parentOf.get(id);
      while (carrier !== undefined && !sliding.has(carrier)) carrier = parentOf.get(carrier);
      result =
        within(rects.get(id)) || within(former.get(id)) || (carrier !== undefined && keep(carrier));
      kept.set(id, result);
    }
    return result;
  };
  return slides.filter(({ id }) => keep(id));
}

/** Item id → the id of the group whose children hold it, for every item inside a group. */
export function parentsOf(items: Items): Map<string, string> {
  const parents = new Map<string, string>();
  const walk = (list: Items, parent: string | undefined) => {
    for (const item of list) {
      if (parent !== undefined) parents.set(itemId(item), parent);
      if (item.kind === "group") walk(item.group.children, item.group.id);
    }
  };
  walk(items, undefined);
  return parents;
}

/**
 * The items that changed from `before` to `after` while every item kept its place in the tree:
 * the rows that are new objects (the tree operations reuse every row they do not change) and
 * the groups whose own fields or children list changed. Null when the structure differs: an item added, removed or moved, or a group
 * collapsed or opened.
 */
export function changedInPlace(before: Items, after: Items): string[] | null {
  const changed: string[] = [];
  let same = true;
  // Whether anything in `b` changed from `a`; `same` goes false when the structure differs.
  const walk = (a: Items, b: Items): boolean => {
    if (a === b) return false;
    if (a.length !== b.length) return !(same = false);
    let any = false;
    for (let i = 0; i < a.length && same; i++) {
      const x = a[i];
      const y = b[i];
      if (x === y) continue;
      if (x.kind === "row" && y.kind === "row") {
        if (x.row.id !== y.row.id) return !(same = false);
        changed.push(y.row.id);
        any = true;
      } else if (x.kind === "group" && y.kind === "group") {
        const [g, h] = [x.group, y.group];
        if (g.id !== h.id || g.collapsed !== h.collapsed) return !(same = false);
        // A group is rebuilt around a change anywhere in the tree; it changed only when it
        // draws differently: its own fields, or something inside it.
        const at = changed.length;
        const inside = walk(g.children, h.children);
        if (inside || g.title !== h.title || g.color !== h.color) {
          changed.splice(at, 0, h.id);
          any = true;
        }
      } else {
        return !(same = false);
      }
    }
    return any;
  };
  walk(before, after);
  return same ? changed : null;
}
