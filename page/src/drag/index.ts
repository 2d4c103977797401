// Drag reordering of rows and groups, the slide of every item to its new place, and the registry
// of drawn elements that both measure.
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
export { FAR_MARK } from "./layoutRecords";
export { registerGroupElement, registerItemElement } from "./registry";
export type { DragKind, ElementRegistry } from "./registry";
export { measureRegistry, useDrag } from "./useDrag";
export type { DragControls, DragState } from "./useDrag";
export { useMoveAnimation } from "./useMoveAnimation";
