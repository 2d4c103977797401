import type { AppData } from "../model";

/** The board file's name, relative to the application's local-data folder. */
export const BOARD_FILE_NAME = "app-data.json";

/**
 * The text of the board file: the five members of the document in their fixed order, laid out with
 * two spaces per level and no newline at the end. Items go out exactly as they are held, so members
 * that a file brought in and the page does not use are written back in their order; anything else at
 * the top level of `data` is left out.
 */
export function serializeAppData(data: AppData): string {
  // JSON.stringify already writes the escapes and number forms the file uses: only what JSON
  // requires is escaped (lone surrogates as lower-case \u escapes), non-ASCII stands as itself, and
  // numbers take their shortest round-trip form.
  return JSON.stringify(
    {
      appTitle: data.appTitle,
      items: data.items,
      theme: data.theme,
      rowScale: data.rowScale,
      dropShadowsEnabled: data.dropShadowsEnabled,
    },
    null,
    2,
  );
}
