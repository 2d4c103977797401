// Board files for the end-to-end tests to start the program on.

/** A board file's text with these items. */
export function boardText(appTitle: string, items: unknown[] = []): string {
  return JSON.stringify(
    { appTitle, items, theme: "light", rowScale: 1, dropShadowsEnabled: false },
    null,
    2,
  );
}

/** A full row, as the board file holds it. */
export function fullRow(id: string, title: string, text = "") {
  return {
    kind: "row",
    row: { id, type: "full", title, text, checked: false, color: null, linkKind: "url" },
  };
}
