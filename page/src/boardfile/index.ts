// Loading and automatic saving of the board file.
export { useBoardFile, SAVE_DEBOUNCE_MS } from "./useBoardFile";
export type { BoardFileSetters, BoardFileState } from "./useBoardFile";
export { boardFileHost } from "./boardFileHost";
export type { BoardFileHost } from "./boardFileHost";
