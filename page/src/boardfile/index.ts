// Loading and automatic saving of the board file.
export { useBoardFile, SAVE_DEBOUNCE_MS } from "./useBoardFile";
export type { BoardFileSetters, BoardFileState, BoardFileStatus } from "./useBoardFile";
export { KeptBecause } from "./boardFile";
export type { KeptCopy } from "./boardFile";
