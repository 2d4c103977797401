import { GROUP_COLORS, ROW_SCALE_MAX, ROW_SCALE_MIN, newId } from "../model";
import type { AppData, BoardGroup, BoardItem, BoardRow } from "../model";
import { scanJsonText } from "./jsonText";

/**
 * How deep objects and lists may nest in the board that is kept, the document's own object
 * counting as one. A board's own records reach ten (a row's member in a group inside a group);
 * the rest is room for members the page does not use. Deeper values are left out of the board
 * (a repair), which bounds the saved text to a small multiple of the text read: the layout's
 * indentation grows with the depth of every line.
 */
export const MAX_KEPT_DEPTH = 32;

/** What is wrong with a board file whose content cannot be taken over whole. */
export type BoardFileDamage =
  | "not JSON"
  | "not an object"
  | "items not a list"
  /**
   * Items were mended, lifted or left out, hold numbers that would not be written back as read
   * or values nested deeper than `MAX_KEPT_DEPTH`; a member was named twice in one object; a
   * member at the top was of the wrong type or one the page does not keep; or `rowScale` was
   * outside the slider's range.
   */
  | "repaired";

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

const MEMBERS: readonly string[] = ["appTitle", "items", "theme", "rowScale", "dropShadowsEnabled"];

/**
 * Parses a board file's text and tests each member on its own: a member that is absent or of the
 * wrong type is skipped and the others still apply. Items are mended where they can still be
 * recognised and left out where they cannot (`repairItems`); whether that changed anything, whether
 * a member was skipped or is one the page does not keep (a save would drop either), or whether the
 * text is not a JSON object at all, is reported as `damage` so that the caller can keep a copy of
 * the file before a save replaces it.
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
  const facts = scanJsonText(text);
  let repaired =
    facts.duplicateName ||
    facts.numberRewritten ||
    Object.keys(parsed).some((key) => !MEMBERS.includes(key));
  const skip = (key: keyof AppData) => {
    if (Object.hasOwn(parsed, key)) repaired = true;
  };
  if (typeof parsed.appTitle === "string") values.appTitle = parsed.appTitle;
  else skip("appTitle");
  if (Array.isArray(parsed.items)) {
    const read = repairItems(parsed.items);
    values.items = read.items;
    if (read.repaired) repaired = true;
    if (facts.depth > MAX_KEPT_DEPTH) {
      // The document's object and the list of items stand above the items.
      const bounded = boundDepth(values.items, MAX_KEPT_DEPTH - 1) as BoardItem[];
      if (bounded !== values.items) repaired = true;
      values.items = bounded;
    }
  } else if (Object.hasOwn(parsed, "items")) {
    damage = "items not a list";
  }
  if (parsed.theme === "dark" || parsed.theme === "light") values.theme = parsed.theme;
  else skip("theme");
  if (typeof parsed.rowScale === "number") {
    // 1e400 reads as Infinity, which a save would write as null; it goes to the range's end.
    values.rowScale = Math.min(Math.max(parsed.rowScale, ROW_SCALE_MIN), ROW_SCALE_MAX);
    if (values.rowScale !== parsed.rowScale) repaired = true;
  } else {
    skip("rowScale");
  }
  if (typeof parsed.dropShadowsEnabled === "boolean") {
    values.dropShadowsEnabled = parsed.dropShadowsEnabled;
  } else {
    skip("dropShadowsEnabled");
  }
  if (repaired) damage ??= "repaired";
  return { values, damage };
}

/**
 * The items of a list, at every depth, made fit for the board. Groups nest two levels deep at
 * most: a group inside a group holds rows only, so the groups found inside one are lifted out of
 * it, in the order they stand, to follow it in its own group, each keeping its rows. An element that is an object of
 * kind "row" holding a `row` object, or of kind "group" holding a `group` object, is kept; each
 * of its fields that is missing or of the wrong type takes the value a new row or group gets, and
 * an id that is not a non-empty text, or repeats one met earlier in the file, is replaced by a
 * fresh one. Anything else is left out. Records that needed nothing are kept as they were read
 * (members the page does not use included); a mended record keeps those members too, after its
 * own fields in their usual order. `repaired` tells whether anything was mended or left out, or
 * whether a kept record holds a number that JSON cannot write back (1e400 reads as Infinity).
 */
export function repairItems(list: readonly unknown[]): {
  items: BoardItem[];
  repaired: boolean;
} {
  const reading = { ids: new Set<string>(), groups: 0, repaired: false };
  const lifted = liftNestedGroups(list);
  if (lifted !== list) reading.repaired = true;
  const items = repairList(lifted, reading);
  return { items, repaired: reading.repaired };
}

/**
 * A record that the board reads as a group, whether or not its children are a list: one whose
 * children are not becomes an empty group, which may stand no deeper than any other.
 */
function isGroupElement(
  value: unknown,
): value is { kind: "group"; group: Record<string, unknown> } {
  return isRecord(value) && value.kind === "group" && isRecord(value.group);
}

function childrenOf(element: { group: Record<string, unknown> }): readonly unknown[] {
  const children = element.group.children;
  return Array.isArray(children) ? children : [];
}

/**
 * The root list with every group below the second level lifted to the second level (see
 * `repairItems`); the very list when nothing needed lifting. Walks without recursion, since a
 * file may nest groups thousands deep.
 */
function liftNestedGroups(list: readonly unknown[]): readonly unknown[] {
  let changed = false;
  const root = list.map((element) => {
    if (!isGroupElement(element)) return element;
    const children = childrenOf(element);
    if (
      !children.some((child) => isGroupElement(child) && childrenOf(child).some(isGroupElement))
    ) {
      return element;
    }
    changed = true;
    const flat: unknown[] = [];
    for (const child of children) {
      if (!isGroupElement(child)) {
        flat.push(child);
        continue;
      }
      // Pre-order: each group, with its rows alone, before the groups it held.
      const pending: unknown[] = [child];
      while (pending.length > 0) {
        const group = pending.pop() as typeof child;
        const inner = childrenOf(group);
        const nested = inner.filter(isGroupElement);
        if (nested.length === 0) {
          flat.push(group);
          continue;
        }
        const rows = inner.filter((item) => !isGroupElement(item));
        flat.push({ ...group, group: { ...group.group, children: rows } });
        for (let i = nested.length - 1; i >= 0; i--) pending.push(nested[i]);
      }
    }
    return { ...element, group: { ...element.group, children: flat } };
  });
  return changed ? root : list;
}

interface Reading {
  /** Every id taken so far. */
  readonly ids: Set<string>;
  /** Groups met so far, in pre-order: a mended group's colour follows on from them. */
  groups: number;
  repaired: boolean;
}

function repairList(list: readonly unknown[], reading: Reading): BoardItem[] {
  const items: BoardItem[] = [];
  for (const element of list) {
    const item = isRecord(element) ? repairItem(element, reading) : null;
    if (item) items.push(item);
    else reading.repaired = true;
  }
  return items;
}

function repairItem(element: Record<string, unknown>, reading: Reading): BoardItem | null {
  if (element.kind === "row" && isRecord(element.row)) {
    const row = repairRow(element.row, reading);
    if (row === element.row) {
      if (holdsNonFinite(element)) reading.repaired = true;
      return element as unknown as BoardItem;
    }
    reading.repaired = true;
    return { ...element, row } as unknown as BoardItem;
  }
  if (element.kind === "group" && isRecord(element.group)) {
    const group = repairGroup(element.group, reading);
    if (group === element.group) {
      if (holdsNonFinite(element, "group")) reading.repaired = true;
      return element as unknown as BoardItem;
    }
    reading.repaired = true;
    return { ...element, group } as unknown as BoardItem;
  }
  return null;
}

type Fields<T> = { [K in keyof T]?: unknown };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const ROW_TYPES: readonly unknown[] = ["full", "note", "checklist", "link"];
const LINK_KINDS: readonly unknown[] = ["url", "file"];

function takeId(value: unknown, reading: Reading): string | null {
  if (typeof value !== "string" || value === "" || reading.ids.has(value)) return null;
  reading.ids.add(value);
  return value;
}

/** The row itself when it needs nothing, else a mended copy. */
function repairRow(record: Record<string, unknown>, reading: Reading): unknown {
  const row = record as Fields<BoardRow>;
  const id = takeId(row.id, reading);
  const fields: BoardRow = {
    id: id ?? freshId(reading),
    type: ROW_TYPES.includes(row.type) ? (row.type as BoardRow["type"]) : "full",
    title: typeof row.title === "string" ? row.title : "",
    text: typeof row.text === "string" ? row.text : "",
    checked: typeof row.checked === "boolean" ? row.checked : false,
    color: typeof row.color === "string" ? row.color : null,
    linkKind: LINK_KINDS.includes(row.linkKind) ? (row.linkKind as BoardRow["linkKind"]) : "url",
  };
  return mended(record, fields);
}

/** The group itself when neither it nor anything inside it needs mending, else a mended copy. */
function repairGroup(record: Record<string, unknown>, reading: Reading): unknown {
  const group = record as Fields<BoardGroup>;
  const colorIndex = reading.groups++;
  const id = takeId(group.id, reading);
  const childList = Array.isArray(group.children) ? (group.children as unknown[]) : null;
  const before = reading.repaired;
  reading.repaired = false;
  const children = childList ? repairList(childList, reading) : [];
  const childrenMended = reading.repaired || childList === null;
  reading.repaired = before;
  const fields: BoardGroup = {
    id: id ?? freshId(reading),
    title: typeof group.title === "string" ? group.title : "",
    color:
      typeof group.color === "string"
        ? group.color
        : GROUP_COLORS[colorIndex % GROUP_COLORS.length],
    collapsed: typeof group.collapsed === "boolean" ? group.collapsed : false,
    children: childrenMended ? children : (childList as unknown as BoardItem[]),
  };
  return mended(record, fields);
}

function freshId(reading: Reading): string {
  const id = newId();
  reading.ids.add(id);
  return id;
}

/**
 * `record` when every field of `fields` is the very value it holds, else the fields in their
 * usual order followed by the record's other members in theirs.
 */
function mended(record: Record<string, unknown>, fields: object): unknown {
  const entries = Object.entries(fields);
  if (entries.every(([key, value]) => Object.hasOwn(record, key) && record[key] === value)) {
    return record;
  }
  const others = Object.entries(record).filter(([key]) => !Object.hasOwn(fields, key));
  // fromEntries makes every member its own, "__proto__" included.
  return Object.fromEntries([...entries, ...others]);
}

/**
 * Whether a number that is not finite stands anywhere in `value`; `skip` names a member of the
 * top record not to look into (a group's children are looked at item by item). Walks without
 * recursion: members the page does not use may nest as deep as the file likes.
 */
function holdsNonFinite(value: unknown, skip?: string): boolean {
  const pending: unknown[] = [value];
  while (pending.length > 0) {
    const next = pending.pop();
    if (typeof next === "number" && !Number.isFinite(next)) return true;
    if (typeof next !== "object" || next === null) continue;
    if (Array.isArray(next)) {
      for (const element of next) pending.push(element);
      continue;
    }
    for (const [key, member] of Object.entries(next)) {
      if (next === value && key === skip) {
        const { children: _children, ...own } = member as Record<string, unknown>;
        pending.push(own);
      } else {
        pending.push(member);
      }
    }
  }
  return false;
}

const LEFT_OUT = Symbol("left out");

/**
 * `value` with every object or list that would stand deeper than `room` levels (the value itself
 * at level 1) left out of the object or list that holds it; the very value when nothing is.
 * Recurses at most `room` levels.
 */
function boundDepth(value: unknown, room: number): unknown {
  if (typeof value !== "object" || value === null) return value;
  if (room <= 0) return LEFT_OUT;
  if (Array.isArray(value)) {
    let changed = false;
    const kept: unknown[] = [];
    for (const element of value) {
      const bounded = boundDepth(element, room - 1);
      if (bounded !== element) changed = true;
      if (bounded !== LEFT_OUT) kept.push(bounded);
    }
    return changed ? kept : value;
  }
  let changed = false;
  const kept: Array<[string, unknown]> = [];
  for (const [key, member] of Object.entries(value)) {
    const bounded = boundDepth(member, room - 1);
    if (bounded !== member) changed = true;
    if (bounded !== LEFT_OUT) kept.push([key, bounded]);
  }
  // fromEntries makes every member its own, "__proto__" included.
  return changed ? Object.fromEntries(kept) : value;
}

/** The members of a board file's bytes to show, and why a copy of it must be kept, if one must. */
export function examineBoardFile(bytes: Uint8Array): {
  values: Partial<AppData>;
  because: "repaired" | "unusable" | null;
} {
  let content;
  try {
    content = readAppData(decodeBoardFile(bytes));
  } catch {
    // Whatever made the reader fail, the file's content is not in the board.
    return { values: {}, because: "unusable" };
  }
  // Bytes that are not UTF-8 come out of decoding as U+FFFD, and a save would write that in their
  // place: keep a copy of those too.
  if (content.damage === null && isValidUtf8(bytes))
    return { values: content.values, because: null };
  const because =
    content.damage === null || content.damage === "repaired" ? "repaired" : "unusable";
  return { values: content.values, because };
}
