// The board's data model: records, colours, defaults, container ids, and the operations on the
// immutable item tree. Other modules import from here.
export type {
  AppData,
  BoardGroup,
  BoardItem,
  BoardRow,
  GroupItem,
  LinkKind,
  RowItem,
  RowType,
  Theme,
} from "./types";
export { GROUP_COLORS, NEUTRAL_COLORS, SWATCH_COLORS } from "./colors";
export { newId } from "./ids";
export { ROOT_CONTAINER_ID, containerItems } from "./container";
export type { ContainerId } from "./container";
export { ROW_SCALE_MAX, ROW_SCALE_MIN, defaultAppData, defaultBoard } from "./defaults";
export {
  countGroups,
  countRows,
  findGroup,
  findRow,
  groupContainsGroup,
  insertAfter,
  insertAt,
  itemId,
  listGroupsWithDepth,
  mapGroup,
  mapRow,
  structureKey,
  takeItem,
  withoutGroup,
  withoutRow,
} from "./tree";
export type { GroupAtDepth, TakenItem } from "./tree";
export {
  addChecklistRowAfter,
  addGroup,
  addRow,
  duplicateRow,
  insertRowAfter,
  patchGroup,
  removeGroup,
  removeRow,
  setRowColor,
  setRowField,
  toggleChecked,
  toggleCollapsed,
} from "./boardOps";
export type { GroupPatch, RowTextField } from "./boardOps";
