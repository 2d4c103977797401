// Loading and automatic saving of the board file.
export { useBoardFile, SAVE_DEBOUNCE_MS } from "./useBoardFile";
export type { BoardFileSetters, BoardFileState, BoardFileView } from "./useBoardFile";
export type { BoardFileNotice, CopyReason, KeptCopy } from "./machine";
