import { useLayoutEffect, useRef, type RefObject } from "react";
import { FAR_MARK } from "../drag";

/**
 * Marks each entry of the row list (a root item, or a chunk of root rows) that lies more than
 * one view's height above or below the list's view with `data-far`, and takes the mark off
 * again as the entry comes near. The style sheet draws a marked entry on a layer of its own,
 * confined to its box: a change elsewhere on the page (a keystroke, a slide, a row taking edit
 * mode) then costs the engine nothing for it, where every item after a change used to cost it
 * some, so that on a large board the cost of a change grew with the board. A marked entry is
 * never on screen, so nothing changes to the eye; it stays in the page whole, and can be
 * focused, tabbed to, selected, measured and read by a screen reader as before.
 *
 * `elements` gives the row list's entries (`rowListEntries`); they are looked at after every
 * render. Where the page has no IntersectionObserver nothing is marked.
 */
export function useFarItems(
  list: RefObject<HTMLElement | null>,
  elements: () => Iterable<Element>,
): void {
  const observer = useRef<IntersectionObserver | null>(null);
  const watched = useRef(new Set<Element>());

  useLayoutEffect(() => {
    const root = list.current;
    if (!root || typeof IntersectionObserver !== "function") return;
    const seen = watched.current;
    const near = new IntersectionObserver(
      (entries) => {
        for (const { target, isIntersecting } of entries) {
          if (isIntersecting) target.removeAttribute(FAR_MARK);
          else target.setAttribute(FAR_MARK, "");
        }
      },
      // One view's height on either side of the view.
      { root, rootMargin: "100% 0px" },
    );
    observer.current = near;
    return () => {
      near.disconnect();
      observer.current = null;
      for (const element of seen) element.removeAttribute(FAR_MARK);
      seen.clear();
    };
  }, [list]);

  useLayoutEffect(() => {
    const near = observer.current;
    if (!near) return;
    const seen = watched.current;
    const current = new Set<Element>(elements());
    for (const element of current) {
      if (seen.has(element)) continue;
      near.observe(element);
      seen.add(element);
    }
    // Every current element is watched now: the sets differ only by elements gone.
    if (seen.size === current.size) return;
    for (const element of seen) {
      if (current.has(element)) continue;
      near.unobserve(element);
      element.removeAttribute(FAR_MARK);
      seen.delete(element);
    }
  });
}

/** The row list's entries: its children but the drag ghost and the empty board's note. */
export function rowListEntries(list: HTMLElement | null): Element[] {
  if (!list) return [];
  return [...list.children].filter(
    (child) => !child.classList.contains("dragging") && !child.classList.contains("empty-state"),
  );
}
