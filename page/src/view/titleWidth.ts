/**
 * Width of a title field in `ch`: one more than the text's length (in UTF-16 code units, as
 * the field counts them), at least 5 so an empty field still shows its placeholder, and at
 * most 26, beyond which the text scrolls inside the field.
 */
export function titleWidthCh(text: string): number {
  return Math.min(Math.max(text.length + 1, 5), 26);
}
