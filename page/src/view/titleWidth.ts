import { useLayoutEffect, useRef } from "react";

/** The widest a title field is made, in `ch`; longer text scrolls inside it. */
const MAX_CH = 26;

/**
 * Width of a title field in `ch`: one more than the text's length (in UTF-16 code units, as
 * the field counts them), at least 5 so an empty field still shows its placeholder, and at
 * most 26, beyond which the text scrolls inside the field.
 */
export function titleWidthCh(text: string): number {
  return Math.min(Math.max(text.length + 1, 5), MAX_CH);
}

/** The type of a field's class, measured once: its font and what it adds around its text. */
interface FieldType {
  readonly font: string;
  readonly fontSize: number;
  readonly letterSpacing: number;
  readonly padding: number;
}

const fieldTypes = new Map<string, FieldType>();
let context: OffscreenCanvasRenderingContext2D | null | undefined;

function measuringContext() {
  if (context === undefined) {
    context =
      typeof OffscreenCanvas === "function" ? new OffscreenCanvas(1, 1).getContext("2d") : null;
  }
  return context;
}

function fieldType(field: HTMLInputElement): FieldType {
  let type = fieldTypes.get(field.className);
  if (!type) {
    const style = getComputedStyle(field);
    type = {
      font: `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`,
      fontSize: parseFloat(style.fontSize),
      letterSpacing: parseFloat(style.letterSpacing) || 0,
      padding: parseFloat(style.paddingLeft) + parseFloat(style.paddingRight),
    };
    fieldTypes.set(field.className, type);
  }
  return type;
}

/**
 * The inline width of a title field: `titleWidthCh` of its text, or the width that its text
 * needs in the field's font where that is wider (wide letters in a proportional font take more
 * than a `ch` each), but never beyond 26ch. The measured part is given in `em` of the field's own
 * font, so it follows the row size without being measured again; 3px more leave room for the
 * border that edit mode draws and for the caret.
 */
export function titleFieldWidth(field: HTMLInputElement): string {
  const text = field.value;
  const ch = titleWidthCh(text);
  const measure = text === "" || ch === MAX_CH ? null : measuringContext();
  if (!measure) return `${ch}ch`;
  const type = fieldType(field);
  if (!(type.fontSize > 0)) return `${ch}ch`;
  measure.font = type.font;
  const needed = measure.measureText(text).width + type.letterSpacing * text.length + type.padding;
  const em = Math.ceil((needed / type.fontSize) * 1000) / 1000;
  return `min(${MAX_CH}ch, max(${ch}ch, calc(${em}em + 3px)))`;
}

/**
 * Keeps a title field wide enough for its whole text whenever the text changes. The field's
 * `style.width` is to be given as `titleWidthCh` in `ch`, which this widens before it is painted.
 */
export function useTitleFieldWidth(text: string) {
  const ref = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => {
    const field = ref.current;
    if (field) field.style.width = titleFieldWidth(field);
  }, [text]);
  return ref;
}
