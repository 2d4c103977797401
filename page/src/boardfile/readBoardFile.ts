import type { AppData, BoardGroup, BoardItem, BoardRow } from "../model";

/** What is wrong with a board file whose content cannot be taken over whole. */
export type BoardFileDamage =
  "not JSON" | "not an object" | "items not a list" | "ill-formed items";

/** The members of a board file that pass their tests, and what kept the rest from being taken. */
export interface BoardFileContent {
  readonly values: Partial<AppData>;
  /** Null when nothing the file holds is lost by taking `values` in place of it. */
  readonly damage: BoardFileDamage | null;
}

const decoder = new TextDecoder("utf-8");
const strictDecoder = new TextDecoder("utf-8", { fatal: true });

/**
 * The file's bytes as text, by the Encoding Standard's UTF-8 decode: a leading byte-order mark is
 * dropped and every malformed sequence becomes U+FFFD. Never fails.
 */
export function decodeBoardFile(bytes: Uint8Array): string {
  return decoder.decode(bytes);
}

/** Whether the bytes are valid UTF-8, so that decoding them replaced nothing. */
export function isValidUtf8(bytes: Uint8Array): boolean {
  try {
    strictDecoder.decode(bytes);
    return true;
  } catch {
    return false;
  }
}

/**
 * Parses a board file's text and tests each member on its own: a member that is absent or of the
 * wrong type is skipped and the others still apply. Elements of `items` that are not well-formed
 * board items are left out (the views cannot show them); whether anything was left out that way,
 * or the text is not a JSON object at all, is reported as `damage` so that the caller can keep a
 * copy of the file before a save replaces it.
 */
export function readAppData(text: string): BoardFileContent {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { values: {}, damage: "not JSON" };
  }
  if (!isRecord(parsed)) return { values: {}, damage: "not an object" };

  const values: { -readonly [K in keyof AppData]?: AppData[K] } = {};
  let damage: BoardFileDamage | null = null;
  if (typeof parsed.appTitle === "string") values.appTitle = parsed.appTitle;
  if (Array.isArray(parsed.items)) {
    const kept = keepWellFormedItems(parsed.items);
    values.items = kept.items;
    if (kept.dropped) damage = "ill-formed items";
  } else if (Object.hasOwn(parsed, "items")) {
    damage = "items not a list";
  }
  if (parsed.theme === "dark" || parsed.theme === "light") values.theme = parsed.theme;
  if (typeof parsed.rowScale === "number") values.rowScale = parsed.rowScale;
  if (typeof parsed.dropShadowsEnabled === "boolean") {
    values.dropShadowsEnabled = parsed.dropShadowsEnabled;
  }
  return { values, damage };
}

/**
 * The well-formed items of a list, at every depth, each record kept as it was read (members the
 * page does not use included) unless something inside it had to be left out, in which case the
 * group is rebuilt with the same members in the same order and only its children reduced.
 */
export function keepWellFormedItems(list: readonly unknown[]): {
  items: BoardItem[];
  dropped: boolean;
} {
  const items: BoardItem[] = [];
  let dropped = false;
  for (const element of list) {
    if (!isRecord(element)) {
      dropped = true;
    } else if (element.kind === "row" && isBoardRow(element.row)) {
      items.push(element as unknown as BoardItem);
    } else if (element.kind === "group" && isGroupShell(element.group)) {
      const children = keepWellFormedItems(element.group.children as unknown[]);
      if (children.dropped) {
        dropped = true;
        const group = { ...element.group, children: children.items };
        items.push({ ...element, group } as unknown as BoardItem);
      } else {
        items.push(element as unknown as BoardItem);
      }
    } else {
      dropped = true;
    }
  }
  return { items, dropped };
}

type Fields<T> = { [K in keyof T]?: unknown };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const ROW_TYPES: readonly unknown[] = ["full", "note", "checklist", "link"];
const LINK_KINDS: readonly unknown[] = ["url", "file"];

function isBoardRow(value: unknown): boolean {
  if (!isRecord(value)) return false;
  const row = value as Fields<BoardRow>;
  return (
    typeof row.id === "string" &&
    ROW_TYPES.includes(row.type) &&
    typeof row.title === "string" &&
    typeof row.text === "string" &&
    typeof row.checked === "boolean" &&
    (row.color === null || typeof row.color === "string") &&
    LINK_KINDS.includes(row.linkKind)
  );
}

/** A group record whose own members are well-formed; its children are tested separately. */
function isGroupShell(value: unknown): value is Record<string, unknown> & { children: unknown[] } {
  if (!isRecord(value)) return false;
  const group = value as Fields<BoardGroup>;
  return (
    typeof group.id === "string" &&
    typeof group.title === "string" &&
    typeof group.color === "string" &&
    typeof group.collapsed === "boolean" &&
    Array.isArray(group.children)
  );
}
