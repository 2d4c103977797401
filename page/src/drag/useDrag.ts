import {
  useLayoutEffect,
  useRef,
  type PointerEvent as ReactPointerEvent,
  type RefObject,
} from "react";
import type { BoardItem } from "../model";
import { dropSlotAt, reinsertDragged, type Measure } from "./engine";
import type { DragKind, ElementRegistry } from "./registry";

/** The parts of the board view's state that a drag reads and sets. */
export interface DragState {
  readonly items: readonly BoardItem[];
  readonly editMode: boolean;
  readonly draggingId: string | null;
  readonly setItems: (update: (items: readonly BoardItem[]) => readonly BoardItem[]) => void;
  readonly setDraggingId: (id: string | null) => void;
  readonly setDragTop: (top: number | null) => void;
}

export interface DragControls {
  /** Pointer press on a drag handle; does nothing outside edit mode. */
  startDrag(event: ReactPointerEvent<Element>, itemId: string, kind: DragKind): void;
}

/** Rectangles read live from the registered elements, at the moment they are asked for. */
export function measureRegistry(registry: ElementRegistry): Measure {
  return {
    groupRect: (groupId) => registry.groupElements.get(groupId)?.getBoundingClientRect(),
    itemRect: (containerId, itemId) =>
      registry.itemElementsByContainer.get(containerId)?.get(itemId)?.getBoundingClientRect(),
  };
}

/**
 * Drag reordering for the board view. The press on a handle starts the drag; while it lasts,
 * listeners on the window move the ghost with the pointer and put the item into the slot under
 * it, so the tree is final when the pointer is released. The returned object never changes
 * identity.
 */
export function useDrag(
  state: DragState,
  registry: ElementRegistry,
  rowListRef: RefObject<HTMLElement | null>,
): DragControls {
  // The state of the last render: the target search and the slot work on what is drawn.
  const rendered = useRef(state);
  useLayoutEffect(() => {
    rendered.current = state;
  });
  const grabOffsetY = useRef(0);

  const dragging = state.draggingId !== null;
  useLayoutEffect(() => {
    if (!dragging) return;
    const measure = measureRegistry(registry);
    const onDragMove = (event: PointerEvent) => {
      const list = rowListRef.current;
      if (!list) return;
      const { items, draggingId, setItems, setDragTop } = rendered.current;
      if (draggingId === null) return;
      const listTop = list.getBoundingClientRect().top;
      setDragTop(event.clientY - listTop - grabOffsetY.current + list.scrollTop);
      const slot = dropSlotAt(items, draggingId, { x: event.clientX, y: event.clientY }, measure);
      setItems((current) => reinsertDragged(current, draggingId, slot));
    };
    const onDragEnd = () => {
      const { setDraggingId, setDragTop } = rendered.current;
      setDraggingId(null);
      setDragTop(null);
    };
    window.addEventListener("pointermove", onDragMove);
    window.addEventListener("pointerup", onDragEnd);
    return () => {
      window.removeEventListener("pointermove", onDragMove);
      window.removeEventListener("pointerup", onDragEnd);
    };
  }, [dragging, registry, rowListRef]);

  const controls = useRef<DragControls>({
    startDrag(event, itemId, kind) {
      if (!rendered.current.editMode) return;
      // Any button drags. No text gets selected and the focus stays where it is.
      event.preventDefault();
      const element = event.currentTarget.closest(kind === "row" ? ".row-item" : ".group-box");
      const list = rowListRef.current;
      if (!element || !list) return;
      const top = element.getBoundingClientRect().top;
      const listTop = list.getBoundingClientRect().top;
      grabOffsetY.current = event.clientY - top;
      // The ghost first covers the item's own place.
      rendered.current.setDragTop(top - listTop + list.scrollTop);
      rendered.current.setDraggingId(itemId);
    },
  });
  return controls.current;
}
