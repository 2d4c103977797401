import { useLayoutEffect, useRef, type RefObject } from "react";
import type { BoardItem } from "../model";
import type { ElementRegistry } from "../view/useBoardActions";
import { MOVE_ANIMATION_MS, planSlides, type Rect } from "./engine";

// What a scroll or a resize since the last change does: neither counts as a move. Places are
// kept relative to the row list's box, so the list itself moving on screen is no move either.
// - A scroll of the row list by the user since the last change is taken off the former places
//   before they are compared, so the items do not slide by the distance scrolled. A change of
//   the scroll offset that the change itself brings (the list getting shorter than its scrolled
//   view) is a real displacement on screen, and slides like any other.
// - When the row list's size differs from the last change (the window was resized), the former
//   places were measured in a layout that no longer exists: that change slides nothing, and its
//   places are the new starting point.

interface Snapshot {
  /** Item id → its element's rectangle, relative to the row list's box. */
  readonly rects: Map<string, Rect>;
  readonly scrollLeft: number;
  readonly scrollTop: number;
  readonly width: number;
  readonly height: number;
}

function relativeTo(rect: DOMRect, origin: DOMRect | undefined): Rect {
  const left = origin ? rect.left - origin.left : rect.left;
  const top = origin ? rect.top - origin.top : rect.top;
  return { left, top, width: rect.width, height: rect.height };
}

function registeredElements(registry: ElementRegistry): Map<string, HTMLElement> {
  const elements = new Map<string, HTMLElement>();
  for (const byId of registry.itemElementsByContainer.values()) {
    for (const [id, element] of byId) elements.set(id, element);
  }
  return elements;
}

// The element's rectangle where the layout puts it, leaving out the translations of slides that
// are running on it and on the groups around it.
function layoutRect(element: HTMLElement, list: HTMLElement | null): DOMRect {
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
  return new DOMRect(rect.left - dx, rect.top - dy, rect.width, rect.height);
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
  // The row list's scroll offsets as the last scroll event left them.
  const seenScroll = useRef<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    const list = rowListRef.current;
    if (!list) return;
    const onScroll = () => {
      seenScroll.current = { left: list.scrollLeft, top: list.scrollTop };
    };
    list.addEventListener("scroll", onScroll, { passive: true });
    return () => list.removeEventListener("scroll", onScroll);
  }, [rowListRef]);

  useLayoutEffect(() => {
    const seenScrollBefore = seenScroll.current;
    const elements = registeredElements(registry);
    // Stop running slides, so every element stands at its place in the layout. Only elements
    // that carry a slide are touched, and those that do not slide again get their inline
    // transition back off below: the style sheet's own transitions of colours stay in force.
    const stopped: HTMLElement[] = [];
    for (const element of elements.values()) {
      if (element.style.transition === "" && element.style.transform === "") continue;
      element.style.transition = "none";
      element.style.transform = "";
      stopped.push(element);
    }
    const release = (keep: ReadonlySet<HTMLElement>) => {
      for (const element of stopped) if (!keep.has(element)) element.style.transition = "";
    };

    const list = rowListRef.current;
    const origin = list?.getBoundingClientRect();
    const rects = new Map<string, Rect>();
    for (const [id, element] of elements) {
      rects.set(id, relativeTo(element.getBoundingClientRect(), origin));
    }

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
    if (!previous || previous.width !== now.width || previous.height !== now.height) {
      release(new Set());
      return;
    }

    const before = seenScrollBefore ?? { left: previous.scrollLeft, top: previous.scrollTop };
    const former = shifted(
      previous.rects,
      before.left - previous.scrollLeft,
      before.top - previous.scrollTop,
    );
    const slides = planSlides(rects, former);
    const sliding = slides.map(({ id }) => elements.get(id)!);
    release(new Set(sliding));
    if (slides.length === 0) return;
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
    }
  }, [items, registry, rowListRef]);

  // When a drag starts the list closes up over the lifted item, and when it ends the item is
  // drawn in its place again; neither is a change of the items and neither slides. The places
  // are taken afresh then, so that the next change slides each item from where it is shown
  // rather than from where it stood before the drag started or while the item was lifted (the
  // dropped item itself would otherwise have no former place, and an undo of the drag would
  // show it at once instead of sliding it back). Running slides go on undisturbed.
  useLayoutEffect(() => {
    const previous = last.current;
    if (!previous) return;
    const list = rowListRef.current;
    const origin = list?.getBoundingClientRect();
    const rects = new Map<string, Rect>();
    for (const [id, element] of registeredElements(registry)) {
      rects.set(id, relativeTo(layoutRect(element, list), origin));
    }
    last.current = {
      rects,
      scrollLeft: list?.scrollLeft ?? 0,
      scrollTop: list?.scrollTop ?? 0,
      width: list?.offsetWidth ?? 0,
      height: list?.offsetHeight ?? 0,
    };
    seenScroll.current = { left: last.current.scrollLeft, top: last.current.scrollTop };
  }, [draggingId, registry, rowListRef]);
}
