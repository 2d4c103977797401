// Undo and redo of the board title and the item tree.
export { BoardHistory, HISTORY_COALESCE_MS, HISTORY_LIMIT, historyKeyAction } from "./history";
export type { Clock, HistoryKeyAction, HistorySnapshot } from "./history";
export { useBoardHistory } from "./useBoardHistory";
export type { BoardHistoryControls, BoardHistoryOptions } from "./useBoardHistory";
