import { useLayoutEffect, useRef, type RefObject } from "react";
import { ROOT_CONTAINER_ID, type BoardItem } from "../model";
import {
  MOVE_ANIMATION_MS,
  changedInPlace,
  nestSlides,
  parentsOf,
  planSlides,
  slidesInView,
  type Rect,
} from "./engine";
import { changesLayout, isGhost, onlyAppended, withoutFarMarks } from "./layoutRecords";
import type { ElementRegistry } from "./registry";

// What a scroll or a resize since the last change does: neither counts as a move. Places are
// kept relative to the row list's box, so the list itself moving on screen is no move either.
// - A scroll of the row list by the user since the last change is taken off the former places
//   before they are compared, so the items do not slide by the distance scrolled. A change of
//   the scroll offset that the change itself brings (the list getting shorter than its scrolled
//   view) is a real displacement on screen, and slides like any other.
// - When the window is resized, the places are taken afresh in the new layout. Should the row
//   list's size still differ from the last measuring at a change, the former places belong to
//   a layout that no longer exists: that change slides nothing, and its places are the new
//   starting point.
// The same holds for any other change of the layout that is not a change of the items (edit
// mode, the row size, a drag starting or ending): the places are taken afresh after it.

interface Snapshot {
  /** Item id → its element's rectangle, relative to the row list's box. */
  readonly rects: Map<string, Rect>;
  readonly scrollLeft: number;
  readonly scrollTop: number;
  readonly width: number;
  readonly height: number;
}

function relativeTo(rect: Rect, origin: Rect | undefined): Rect {
  const left = origin ? rect.left - origin.left : rect.left;
  const top = origin ? rect.top - origin.top : rect.top;
  return { left, top, width: rect.width, height: rect.height };
}

// Transitions of properties that change the size or place of boxes.
const RESIZING =
  /^(padding|margin|border-.*width|width|height|gap|font-size|top|left|right|bottom)/;

function elementOf(registry: ElementRegistry, id: string): HTMLElement | undefined {
  for (const byId of registry.itemElementsByContainer.values()) {
    const element = byId.get(id);
    if (element) return element;
  }
  return undefined;
}

// Whether a change of the items that kept every item in its place in the tree left every
// place on screen as it was measured: the places follow from the order and from the heights,
// so it suffices that each changed item kept its size and that the page changed nowhere but
// inside the changed items. A keystroke in one row of a large board measures that row alone.
function keepsPlaces(
  changed: readonly string[],
  records: readonly MutationRecord[],
  registry: ElementRegistry,
  rects: ReadonlyMap<string, Rect>,
): boolean {
  const elements = new Set<Element>();
  for (const id of changed) {
    const element = elementOf(registry, id);
    const last = rects.get(id);
    // Drawn now but not at the last measuring, or the other way round.
    if (!element !== !last) return false;
    if (!element || !last) continue;
    const rect = element.getBoundingClientRect();
    if (rect.width !== last.width || rect.height !== last.height) return false;
    elements.add(element);
  }
  for (const { target } of records) {
    if (isGhost(target)) continue;
    const element = target instanceof Element ? target : target.parentElement;
    const owner = element?.closest(".row-item, .group-box");
    if (!owner || !elements.has(owner)) return false;
  }
  return true;
}

// How far from the row list's view, in views' heights, the items inside a group are measured.
// Only what lies within one view's height of the view slides; a group farther away than this
// is measured as a whole, and what it holds rides on its slide, as do the rows of a large group
// that lie farther away than this.
const MEASURED_VIEWS = 2;
// How many items the root list may hold for every one of them to be measured.
const ROOT_MEASURED_WHOLE = 400;

/** Whether a box whose top lies `top` below the view's top is within reach of the view. */
function nearView(top: number, height: number, viewHeight: number): boolean {
  return top < (MEASURED_VIEWS + 1) * viewHeight && top + height > -MEASURED_VIEWS * viewHeight;
}

interface Places {
  /** Item id → its element's rectangle, relative to the row list's box. */
  readonly rects: Map<string, Rect>;
  /** Item id → its element, for every item in `rects`. */
  readonly elements: Map<string, HTMLElement>;
}

/** A group's children as drawn, in their order on the page, with their ids. */
function drawnChildren(registry: ElementRegistry, groupId: string): [string, HTMLElement][] {
  const byId = registry.itemElementsByContainer.get(groupId);
  const body = registry.groupElements.get(groupId)?.querySelector(":scope > .group-body");
  if (!byId || !body) return [...(byId ?? [])];
  const idOf = new Map<Element, string>();
  for (const [id, element] of byId) idOf.set(element, id);
  const children: [string, HTMLElement][] = [];
  for (const element of body.children) {
    const id = idOf.get(element);
    if (id !== undefined) children.push([id, element as HTMLElement]);
  }
  return children;
}

/**
 * The children of a group that lie within reach of the view, by `place` (a box's rectangle
 * relative to the view's top), each with its rectangle: found by halving, since the children
 * stand one below the other, so that a group of thousands measures only those near the view.
 */
function childrenNearView(
  children: readonly [string, HTMLElement][],
  place: (id: string, element: HTMLElement) => Rect,
  viewHeight: number,
): [string, HTMLElement, Rect][] {
  const top = -MEASURED_VIEWS * viewHeight;
  let lo = 0;
  let hi = children.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const rect = place(...children[mid]);
    if (rect.top + rect.height <= top) lo = mid + 1;
    else hi = mid;
  }
  const near: [string, HTMLElement, Rect][] = [];
  for (let i = lo; i < children.length; i++) {
    const [id, element] = children[i];
    const rect = place(id, element);
    if (!nearView(rect.top, rect.height, viewHeight)) break;
    near.push([id, element, rect]);
  }
  return near;
}

/**
 * The root list's items as drawn, in their order on the page (a row of a long run of root rows
 * stands in a chunk of them), with their ids.
 */
function drawnRootItems(registry: ElementRegistry, list: HTMLElement): [string, HTMLElement][] {
  const byId = registry.itemElementsByContainer.get(ROOT_CONTAINER_ID);
  if (!byId) return [];
  const idOf = new Map<Element, string>();
  for (const [id, element] of byId) idOf.set(element, id);
  const items: [string, HTMLElement][] = [];
  const take = (element: Element) => {
    const id = idOf.get(element);
    if (id !== undefined) items.push([id, element as HTMLElement]);
  };
  for (const child of list.children) {
    if (child.classList.contains("row-chunk")) for (const row of child.children) take(row);
    else take(child);
  }
  return items;
}

/**
 * Visits, with the rectangle that `place` gives each (relative to the view's top), the items of
 * the root list and, inside each group among them, the children that lie within
 * `MEASURED_VIEWS` views' heights of the view; everything where `viewHeight` is null (no view to
 * measure against). Of a long root list (thousands of rows outside any group) only the items
 * within that reach are visited, found by halving as inside a group; of a shorter one, every
 * item, so that a group far from the view is measured whole and what it holds rides on its
 * slide.
 */
function visitNearView(
  registry: ElementRegistry,
  list: HTMLElement | null,
  viewHeight: number | null,
  place: (id: string, element: HTMLElement) => Rect,
  visit: (id: string, element: HTMLElement, rect: Rect) => void,
): void {
  const take = (id: string, element: HTMLElement, rect: Rect) => {
    visit(id, element, rect);
    if (!registry.itemElementsByContainer.has(id)) return;
    if (viewHeight !== null && !nearView(rect.top, rect.height, viewHeight)) return;
    const children = drawnChildren(registry, id);
    const inReach =
      viewHeight === null
        ? children.map(([child, inner]) => [child, inner, place(child, inner)] as const)
        : childrenNearView(children, place, viewHeight);
    for (const [child, inner, childRect] of inReach) take(child, inner, childRect);
  };
  const root = registry.itemElementsByContainer.get(ROOT_CONTAINER_ID);
  if (!root) return;
  if (viewHeight === null || !list || root.size <= ROOT_MEASURED_WHOLE) {
    for (const [id, element] of root) take(id, element, place(id, element));
    return;
  }
  for (const [id, element, rect] of childrenNearView(
    drawnRootItems(registry, list),
    place,
    viewHeight,
  ))
    take(id, element, rect);
}

/**
 * The places of the drawn items near the view (`visitNearView`), relative to the row list's
 * box, by `measure`. On a large board that keeps a change from measuring every row.
 */
function measurePlaces(
  registry: ElementRegistry,
  list: HTMLElement | null,
  measure: (element: HTMLElement) => Rect,
): Places {
  const origin = list?.getBoundingClientRect();
  const rects = new Map<string, Rect>();
  const elements = new Map<string, HTMLElement>();
  visitNearView(
    registry,
    list,
    list ? list.clientHeight : null,
    (_, element) => relativeTo(measure(element), origin),
    (id, element, rect) => {
      rects.set(id, rect);
      elements.set(id, element);
    },
  );
  return { rects, elements };
}

// The element's rectangle where the layout puts it, leaving out the translations of slides that
// are running on it and on the groups around it.
function layoutRect(element: HTMLElement, list: HTMLElement | null): Rect {
  const rect = element.getBoundingClientRect();
  let dx = 0;
  let dy = 0;
  for (let node: HTMLElement | null = element; node && node !== list; node = node.parentElement) {
    if (node.style.transition === "") continue;
    const transform = getComputedStyle(node).transform;
    if (transform === "none" || transform === "") continue;
    const matrix = new DOMMatrixReadOnly(transform);
    dx += matrix.m41;
    dy += matrix.m42;
  }
  return { left: rect.left - dx, top: rect.top - dy, width: rect.width, height: rect.height };
}

function shifted(rects: Map<string, Rect>, dx: number, dy: number): Map<string, Rect> {
  if (dx === 0 && dy === 0) return rects;
  const out = new Map<string, Rect>();
  for (const [id, rect] of rects)
    out.set(id, { ...rect, left: rect.left - dx, top: rect.top - dy });
  return out;
}

/**
 * Slides every row and group from its place at the last change of `items` to its new one,
 * after each render in which `items` changed and before the browser paints; the first render
 * only measures.
 */
export function useMoveAnimation(
  items: readonly BoardItem[],
  draggingId: string | null,
  registry: ElementRegistry,
  rowListRef: RefObject<HTMLElement | null>,
): void {
  const last = useRef<Snapshot | null>(null);
  // The items of the last render, to tell which of them a change made anew.
  const lastItems = useRef<readonly BoardItem[] | null>(null);
  // The row list's scroll offsets as the last scroll event left them.
  const seenScroll = useRef<{ left: number; top: number } | null>(null);
  // The elements that carry an inline slide (running or done) from an earlier change.
  const carrying = useRef(new Set<HTMLElement>());
  // Watches the row list's content: with no change since the last measuring, every place is
  // where it was measured. Records reach the observer's callback at the next microtask, unless
  // an effect has taken them directly before.
  const mutations = useRef<MutationObserver | null>(null);

  // Takes every item's place afresh, as the layout puts it, without a slide; running slides go
  // on undisturbed.
  const retake = useRef(() => {});
  retake.current = () => {
    if (!last.current) return;
    const list = rowListRef.current;
    const { rects } = measurePlaces(registry, list, (element) => layoutRect(element, list));
    last.current = {
      rects,
      scrollLeft: list?.scrollLeft ?? 0,
      scrollTop: list?.scrollTop ?? 0,
      width: list?.offsetWidth ?? 0,
      height: list?.offsetHeight ?? 0,
    };
    seenScroll.current = { left: last.current.scrollLeft, top: last.current.scrollTop };
    appended.current.clear();
    mutations.current?.takeRecords();
  };

  // The row list's children appended since the last measuring of every place.
  const appended = useRef(new Set<Node>());
  // Takes the places of the items inside `appended` afresh, as if measured with the rest; the
  // other places stay.
  const extend = useRef(() => {});
  extend.current = () => {
    const snapshot = last.current;
    const list = rowListRef.current;
    if (!snapshot || !list) return;
    const origin = list.getBoundingClientRect();
    const dx = list.scrollLeft - snapshot.scrollLeft;
    const dy = list.scrollTop - snapshot.scrollTop;
    const take = (id: string, element: HTMLElement) => {
      const rect = relativeTo(layoutRect(element, list), origin);
      snapshot.rects.set(id, { ...rect, left: rect.left + dx, top: rect.top + dy });
      for (const [child, inner] of registry.itemElementsByContainer.get(id) ?? [])
        take(child, inner);
    };
    for (const [id, element] of registry.itemElementsByContainer.get(ROOT_CONTAINER_ID) ?? []) {
      // A row of the root list may stand in a chunk that was appended as a whole.
      const { parentNode } = element;
      if (appended.current.has(element) || (parentNode && appended.current.has(parentNode)))
        take(id, element);
    }
  };

  // Before a change of the items is drawn, the items that the last measuring left out as far
  // from the view but that have come near it since (by a scroll) are measured where they still
  // stand, so that they slide like the rest.
  const fill = useRef(() => {});
  fill.current = () => {
    const snapshot = last.current;
    const list = rowListRef.current;
    if (!snapshot || !list) return;
    // Unscrolled since the last measuring, the items near the view are those measured then.
    // Reading the offsets would lay the page out for nothing: the change being rendered has
    // its effects measure it, and a keystroke would pay for two layouts of the board.
    const seen = seenScroll.current;
    if (seen && seen.left === snapshot.scrollLeft && seen.top === snapshot.scrollTop) return;
    let origin: Rect | undefined;
    const dx = list.scrollLeft - snapshot.scrollLeft;
    const dy = list.scrollTop - snapshot.scrollTop;
    const height = list.clientHeight;
    // Where the item stands now, relative to the view's top; in the last measuring's terms, the
    // same place shifted by the distance scrolled since.
    const place = (id: string, element: HTMLElement): Rect => {
      const measured = snapshot.rects.get(id);
      if (measured) return { ...measured, left: measured.left - dx, top: measured.top - dy };
      origin ??= list.getBoundingClientRect();
      return relativeTo(layoutRect(element, list), origin);
    };
    visitNearView(registry, list, height, place, (id, _, rect) => {
      if (!snapshot.rects.has(id))
        snapshot.rects.set(id, { ...rect, left: rect.left + dx, top: rect.top + dy });
    });
  };
  // While the board view renders a change, the page still shows the places from before it.
  if (items !== lastItems.current) fill.current();

  useLayoutEffect(() => {
    const list = rowListRef.current;
    if (!list) return;
    const onScroll = () => {
      seenScroll.current = { left: list.scrollLeft, top: list.scrollTop };
    };
    list.addEventListener("scroll", onScroll, { passive: true });
    // The layout may also change without a change of the items (edit mode draws handles, the
    // row size changes paddings, a menu opens): that is no move either, and the places are
    // taken afresh after it, once the change is in the page and once any transition of a
    // size has ended. Changes of the items take their own records before this sees them.
    const observer = new MutationObserver((all) => {
      const records = withoutFarMarks(all);
      if (records.length === 0) return;
      if (onlyAppended(records, list, appended.current)) extend.current();
      else if (changesLayout(records)) retake.current();
    });
    const onTransitionEnd = (event: TransitionEvent) => {
      if (!RESIZING.test(event.propertyName) || isGhost(event.target as Node)) return;
      retake.current();
    };
    list.addEventListener("transitionend", onTransitionEnd);
    const onResize = () => retake.current();
    window.addEventListener("resize", onResize);
    observer.observe(list, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeOldValue: true,
      characterData: true,
      characterDataOldValue: true,
    });
    mutations.current = observer;
    return () => {
      list.removeEventListener("scroll", onScroll);
      list.removeEventListener("transitionend", onTransitionEnd);
      window.removeEventListener("resize", onResize);
      observer.disconnect();
      mutations.current = null;
    };
  }, [rowListRef]);

  useLayoutEffect(() => {
    const list = rowListRef.current;
    const previousItems = lastItems.current;
    lastItems.current = items;
    // A change of the items that changed nothing in the row list (a drag step that moves the
    // lifted item, which is not drawn, within what is shown) moves nothing: there is nothing to
    // measure, and slides still running go on. The drag ghost's own changes do not count.
    // Nor does a change that kept every item in its place in the tree and every changed item
    // at its size (an edit of a text, a colour, a check mark).
    const observer = mutations.current;
    if (
      last.current &&
      observer &&
      list &&
      list.offsetWidth === last.current.width &&
      list.offsetHeight === last.current.height
    ) {
      const records = withoutFarMarks(observer.takeRecords());
      if (!changesLayout(records)) return;
      const changed = previousItems && changedInPlace(previousItems, items);
      if (changed && keepsPlaces(changed, records, registry, last.current.rects)) return;
    }

    const seenScrollBefore = seenScroll.current;
    // Stop running slides, so every element stands at its place in the layout. Those that do
    // not slide again get their inline transition back off below: the style sheet's own
    // transitions of colours stay in force.
    const stopped = [...carrying.current];
    carrying.current = new Set();
    for (const element of stopped) {
      element.style.transition = "none";
      element.style.transform = "";
    }
    const release = (keep: ReadonlySet<HTMLElement>) => {
      for (const element of stopped) if (!keep.has(element)) element.style.transition = "";
    };
    const done = () => {
      // The style writes above are this hook's own; they move nothing by the next change.
      observer?.takeRecords();
    };

    const { rects, elements } = measurePlaces(registry, list, (element) =>
      element.getBoundingClientRect(),
    );

    const previous = last.current;
    const now: Snapshot = {
      rects,
      scrollLeft: list?.scrollLeft ?? 0,
      scrollTop: list?.scrollTop ?? 0,
      width: list?.offsetWidth ?? 0,
      height: list?.offsetHeight ?? 0,
    };
    last.current = now;
    seenScroll.current = { left: now.scrollLeft, top: now.scrollTop };
    appended.current.clear();
    if (!previous || previous.width !== now.width || previous.height !== now.height) {
      release(new Set());
      done();
      return;
    }

    const before = seenScrollBefore ?? { left: previous.scrollLeft, top: previous.scrollTop };
    const former = shifted(
      previous.rects,
      before.left - previous.scrollLeft,
      before.top - previous.scrollTop,
    );
    const planned = planSlides(rects, former);
    // Translations add up from a group to what it holds; each element takes its own share.
    const parents = parentsOf(items);
    const nested = planned.some(({ id }) => registry.groupElements.has(id))
      ? nestSlides(planned, rects.keys(), parents)
      : planned;
    // Only what can be seen slides: the view and one view's height on either side.
    const slides = slidesInView(nested, rects, former, parents, -now.height, 2 * now.height);
    const sliding = slides.map(({ id }) => elements.get(id)!);
    release(new Set(sliding));
    if (slides.length === 0) {
      done();
      return;
    }
    slides.forEach(({ dx, dy }, i) => {
      sliding[i].style.transition = "none";
      sliding[i].style.transform = `translate(${dx}px, ${dy}px)`;
    });
    // One forced layout read, so the browser takes the translations as the starting places
    // and every slide starts together.
    sliding[0].getBoundingClientRect();
    for (const element of sliding) {
      element.style.transition = `transform ${MOVE_ANIMATION_MS}ms ease`;
      element.style.transform = "";
      carrying.current.add(element);
    }
    done();
  }, [items, registry, rowListRef]);

  // When a drag starts the list closes up over the lifted item, and when it ends the item is
  // drawn in its place again; neither is a change of the items and neither slides. The places
  // are taken afresh then, so that the next change slides each item from where it is shown
  // rather than from where it stood before the drag started or while the item was lifted (the
  // dropped item itself would otherwise have no former place, and an undo of the drag would
  // show it at once instead of sliding it back).
  useLayoutEffect(() => {
    retake.current();
  }, [draggingId]);
}
