/** Group colours in the order new groups cycle through them. */
export const GROUP_COLORS: readonly string[] = [
  "#8b5cf6",
  "#3b82f6",
  "#22c55e",
  "#eab308",
  "#f97316",
  "#ef4444",
  "#ec4899",
  "#14b8a6",
];

export const NEUTRAL_COLORS: readonly string[] = ["#ffffff", "#000000"];

/** Every colour a row or group may take, in palette order. */
export const SWATCH_COLORS: readonly string[] = [...GROUP_COLORS, ...NEUTRAL_COLORS];
