import { useEffect, useRef } from "react";

/** True when the node lies inside (or is) an element carrying one of the classes. */
export function isInsideBoundary(target: EventTarget | null, boundaryClasses: readonly string[]) {
  if (!(target instanceof Element)) return false;
  return boundaryClasses.some((cls) => target.closest(`.${cls}`) !== null);
}

/**
 * While `openKey` is not null, a pointer press anywhere in the window outside every element
 * of the boundary classes calls `onOutside`. The listener is attached when the popover opens,
 * replaced when `openKey` changes (another item's popover) and removed when it closes.
 *
 * The press is caught on `pointerdown`, before the click that follows it, so a press on
 * another control closes this popover first and that control's own click then acts.
 */
export function useOutsidePress(
  openKey: string | null,
  boundaryClasses: readonly string[],
  onOutside: () => void,
) {
  const handler = useRef(onOutside);
  handler.current = onOutside;
  const classes = useRef(boundaryClasses);
  classes.current = boundaryClasses;

  useEffect(() => {
    if (openKey === null) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!isInsideBoundary(event.target, classes.current)) handler.current();
    };
    window.addEventListener("pointerdown", onPointerDown);
    return () => window.removeEventListener("pointerdown", onPointerDown);
  }, [openKey]);
}
