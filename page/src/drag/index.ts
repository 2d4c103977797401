// Drag reordering of rows and groups, and the slide of every item to its new place.
export {
  MOVE_ANIMATION_MS,
  MOVE_MAX_JUMP_PX,
  MOVE_MIN_DELTA_PX,
  dropSlotAt,
  findDropTarget,
  planSlides,
  reinsertDragged,
  slotIndexAt,
} from "./engine";
export type { DropSlot, Measure, PlannedSlide, Point, Rect } from "./engine";
export { measureRegistry, useDrag } from "./useDrag";
export type { DragControls, DragState } from "./useDrag";
export { useMoveAnimation } from "./useMoveAnimation";
