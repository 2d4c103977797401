import { newId } from "./ids";
import type { AppData, BoardItem } from "./types";

const PLACEHOLDER_TEXT = "Placeholder content for this row...";

/** The five placeholder rows of a first start. Each call draws fresh ids. */
export function defaultBoard(): BoardItem[] {
  return [1, 2, 3, 4, 5].map((n): BoardItem => ({
    kind: "row",
    row: {
      id: newId(),
      type: "full",
      title: `Section ${n}`,
      text: PLACEHOLDER_TEXT,
      checked: false,
      color: null,
      linkKind: "url",
    },
  }));
}

/** The row size factors that the settings' slider offers, its ends included. */
export const ROW_SCALE_MIN = 0.85;
export const ROW_SCALE_MAX = 1.4;

/** The document the page starts with before any saved board is applied. */
export function defaultAppData(): AppData {
  return {
    appTitle: "Title",
    items: defaultBoard(),
    theme: "light",
    rowScale: 1,
    dropShadowsEnabled: false,
  };
}
