import type { CSSProperties } from "react";

/** Outline that keeps white and black items visible against either theme. */
export const NEUTRAL_RING = "inset 0 0 0 1px #9aa0ab";

/** White and black need the outline ring; no other colour counts as neutral. */
export function isNeutralColor(color: string | null | undefined): boolean {
  return color === "#ffffff" || color === "#000000";
}

/** The extra class a palette swatch takes so that white and black keep a visible rim. */
export function swatchClass(color: string): string | undefined {
  if (color === "#ffffff") return "color-swatch-white";
  if (color === "#000000") return "color-swatch-black";
  return undefined;
}

/**
 * Inline style of a tinted row or group box: the colour as border, the same colour at
 * alpha 0x1a as background. No colour (null or empty) gives no inline style at all, so the
 * style sheet's own look applies untouched.
 */
export function tintStyle(color: string | null | undefined): CSSProperties | undefined {
  if (!color) return undefined;
  const style: CSSProperties = { borderColor: color, backgroundColor: `${color}1a` };
  if (isNeutralColor(color)) style.boxShadow = NEUTRAL_RING;
  return style;
}

/** Fill of the round button that opens a palette; an uncoloured item shows an empty ring. */
export function colorButtonStyle(color: string | null | undefined): CSSProperties {
  const style: CSSProperties = {
    backgroundColor: color ? color : "transparent",
    borderColor: color ? color : "var(--border)",
  };
  if (isNeutralColor(color)) style.boxShadow = NEUTRAL_RING;
  return style;
}

/** A group title takes the group's colour, unless white or black would make it unreadable. */
export function groupTitleColor(color: string | null | undefined): string | undefined {
  if (!color || isNeutralColor(color)) return undefined;
  return color;
}
