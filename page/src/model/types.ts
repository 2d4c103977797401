// The records of the board document. Every list and record here is treated as immutable:
// operations build new records and reuse the ones they do not change, so the readonly
// markers are the contract, not a convenience.

export type RowType = "full" | "note" | "checklist" | "link";

export type LinkKind = "url" | "file";

export type Theme = "light" | "dark";

/** One row. Every row carries all seven fields, whatever its type; the field order is the file order. */
export interface BoardRow {
  /** A random version-4 UUID in lower-case text form. */
  readonly id: string;
  readonly type: RowType;
  /** The title of a full row, the label of a link row; unused by notes and checklist items. */
  readonly title: string;
  /** The line of a full row or checklist item, a note's text, a link's URL or file path. */
  readonly text: string;
  /** The done mark of a checklist item. */
  readonly checked: boolean;
  /** A value of SWATCH_COLORS, or null for no tint. */
  readonly color: string | null;
  /** How a link row's text is opened. */
  readonly linkKind: LinkKind;
}

/** A coloured, collapsible box of items. A group in the root list may hold groups; those hold rows only. */
export interface BoardGroup {
  readonly id: string;
  readonly title: string;
  /** A value of SWATCH_COLORS; groups always have a colour. */
  readonly color: string;
  readonly collapsed: boolean;
  readonly children: readonly BoardItem[];
}

export interface RowItem {
  readonly kind: "row";
  readonly row: BoardRow;
}

export interface GroupItem {
  readonly kind: "group";
  readonly group: BoardGroup;
}

/** A tagged record: the kind first, then the member named after it. */
export type BoardItem = RowItem | GroupItem;

/** The board document as it is saved, fields in file order. */
export interface AppData {
  readonly appTitle: string;
  /** The root list. */
  readonly items: readonly BoardItem[];
  readonly theme: Theme;
  /** A size factor for the rows; the settings slider sets 0.85 to 1.4. */
  readonly rowScale: number;
  readonly dropShadowsEnabled: boolean;
}
