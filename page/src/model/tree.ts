// Operations on the immutable item tree. None of them changes a list or record it is given.
//
// Sharing: every row item an operation does not change is reused as the same object, so the
// snapshots of the undo history share them. Which group records are made anew is stated per
// operation. A children list in which nothing changed is reused inside its (new) group record;
// the root list returned is always a new array, because the board view and its history treat a
// new root list as a change.
//
// Every operation walks the tree once and keeps no index by id: the board is small and the
// walk is cheaper than keeping an index in step with an immutable tree.

import type { ContainerId } from "./container";
import { ROOT_CONTAINER_ID } from "./container";
import type { BoardGroup, BoardItem, BoardRow } from "./types";

export interface GroupAtDepth {
  readonly group: BoardGroup;
  /** 0 for a group of the list given, one more for each level below. */
  readonly depth: number;
}

export interface TakenItem {
  /** The tree without the item. */
  readonly items: BoardItem[];
  readonly item: BoardItem;
}

type Items = readonly BoardItem[];

export function itemId(item: BoardItem): string {
  return item.kind === "row" ? item.row.id : item.group.id;
}

/** The first row with the id, depth first in list order (a group's children at the group's place). */
export function findRow(items: Items, id: string): BoardRow | undefined {
  for (const item of items) {
    if (item.kind === "row") {
      if (item.row.id === id) return item.row;
    } else {
      const found = findRow(item.group.children, id);
      if (found) return found;
    }
  }
  return undefined;
}

/** The first group with the id, in pre-order (a group before its children). */
export function findGroup(items: Items, id: string): BoardGroup | undefined {
  for (const item of items) {
    if (item.kind !== "group") continue;
    if (item.group.id === id) return item.group;
    const found = findGroup(item.group.children, id);
    if (found) return found;
  }
  return undefined;
}

/** True when a group at any depth below `group` has the id; `group` itself does not count. */
export function groupContainsGroup(group: BoardGroup, id: string): boolean {
  return findGroup(group.children, id) !== undefined;
}

/** Every group in pre-order with its depth. */
export function listGroupsWithDepth(items: Items): GroupAtDepth[] {
  const out: GroupAtDepth[] = [];
  const walk = (list: Items, depth: number) => {
    for (const item of list) {
      if (item.kind !== "group") continue;
      out.push({ group: item.group, depth });
      walk(item.group.children, depth + 1);
    }
  };
  walk(items, 0);
  return out;
}

/** Rows of every type at every depth. */
export function countRows(items: Items): number {
  let n = 0;
  for (const item of items) n += item.kind === "row" ? 1 : countRows(item.group.children);
  return n;
}

/** Groups at every depth. */
export function countGroups(items: Items): number {
  let n = 0;
  for (const item of items) {
    if (item.kind === "group") n += 1 + countGroups(item.group.children);
  }
  return n;
}

/**
 * The order and nesting of the ids: "r:<id>" for a row, "g:<id>:[<key of children>]" for a
 * group, joined with "|". Equal exactly when two trees hold the same items in the same order
 * and nesting, whatever their contents.
 */
export function structureKey(items: Items): string {
  let key = "";
  for (let i = 0; i < items.length; i++) {
    const item = items[i];
    if (i > 0) key += "|";
    key +=
      item.kind === "row"
        ? "r:" + item.row.id
        : "g:" + item.group.id + ":[" + structureKey(item.group.children) + "]";
  }
  return key;
}

// Builds the list that results from replacing each item by next(item), reusing `list` itself
// when every item came back unchanged.
function mapItems(list: Items, next: (item: BoardItem) => BoardItem | null): Items {
  let out: BoardItem[] | undefined;
  for (let i = 0; i < list.length; i++) {
    const item = list[i];
    const replaced = next(item);
    if (replaced !== item && out === undefined) out = list.slice(0, i);
    if (out !== undefined && replaced !== null) out.push(replaced);
  }
  return out ?? list;
}

function rootList(result: Items, given: Items): BoardItem[] {
  return result === given ? given.slice() : (result as BoardItem[]);
}

function withChildren(item: BoardItem & { kind: "group" }, children: Items): BoardItem {
  return { ...item, group: { ...item.group, children } };
}

function mapRowIn(list: Items, id: string, change: (row: BoardRow) => BoardRow): Items {
  return mapItems(list, (item) => {
    if (item.kind === "row") return item.row.id === id ? { ...item, row: change(item.row) } : item;
    return withChildren(item, mapRowIn(item.group.children, id, change));
  });
}

/**
 * Every row with the id replaced by change(row), at every depth. Other row items are reused;
 * every group is made anew, whether or not anything inside it changed.
 */
export function mapRow(items: Items, id: string, change: (row: BoardRow) => BoardRow): BoardItem[] {
  return rootList(mapRowIn(items, id, change), items);
}

function mapGroupIn(list: Items, id: string, change: (group: BoardGroup) => BoardGroup): Items {
  return mapItems(list, (item) => {
    if (item.kind === "row") return item;
    if (item.group.id === id) return { ...item, group: change(item.group) };
    return withChildren(item, mapGroupIn(item.group.children, id, change));
  });
}

/**
 * The group with the id replaced by change(group); its children are not searched. Row items
 * are reused; every other group is made anew.
 */
export function mapGroup(
  items: Items,
  id: string,
  change: (group: BoardGroup) => BoardGroup,
): BoardItem[] {
  return rootList(mapGroupIn(items, id, change), items);
}

function withoutIn(list: Items, drop: (item: BoardItem) => boolean): Items {
  return mapItems(list, (item) => {
    if (drop(item)) return null;
    if (item.kind === "row") return item;
    return withChildren(item, withoutIn(item.group.children, drop));
  });
}

/** Every row with the id removed, at every depth. Every remaining group is made anew. */
export function withoutRow(items: Items, id: string): BoardItem[] {
  return rootList(
    withoutIn(items, (item) => item.kind === "row" && item.row.id === id),
    items,
  );
}

/**
 * Every group with the id removed together with everything it holds (nothing moves up to its
 * parent). Every remaining group is made anew.
 */
export function withoutGroup(items: Items, id: string): BoardItem[] {
  return rootList(
    withoutIn(items, (item) => item.kind === "group" && item.group.id === id),
    items,
  );
}

function insertAfterIn(list: Items, anchorId: string, inserted: BoardItem): Items {
  const at = list.findIndex((item) => itemId(item) === anchorId);
  if (at >= 0) return [...list.slice(0, at + 1), inserted, ...list.slice(at + 1)];
  return mapItems(list, (item) =>
    item.kind === "row"
      ? item
      : withChildren(item, insertAfterIn(item.group.children, anchorId, inserted)),
  );
}

/**
 * `item` placed right after the first item with the anchor id, in the anchor's container.
 * Nothing below the anchor's list is made anew; every group on the way down is. With no anchor
 * anywhere nothing is inserted.
 */
export function insertAfter(items: Items, anchorId: string, item: BoardItem): BoardItem[] {
  return rootList(insertAfterIn(items, anchorId, item), items);
}

function takeIn(list: Items, id: string): { items: Items; item: BoardItem } | undefined {
  const at = list.findIndex((item) => itemId(item) === id);
  if (at >= 0) return { items: [...list.slice(0, at), ...list.slice(at + 1)], item: list[at] };
  for (let i = 0; i < list.length; i++) {
    const item = list[i];
    if (item.kind !== "group") continue;
    const taken = takeIn(item.group.children, id);
    if (taken) {
      const copy = list.slice();
      copy[i] = withChildren(item, taken.items);
      return { items: copy, item: taken.item };
    }
  }
  return undefined;
}

/**
 * The first item with the id taken out: the tree without it, and the item. Only the lists and
 * groups on the path to the item are new; everything else is reused. Undefined when the id is
 * nowhere in the tree.
 */
export function takeItem(items: Items, id: string): TakenItem | undefined {
  const taken = takeIn(items, id);
  return taken && { items: taken.items as BoardItem[], item: taken.item };
}

function insertedAt(list: Items, index: number, item: BoardItem): BoardItem[] {
  // A negative index would count from the end of the list; clamp it to the front instead.
  const at = Math.max(0, Math.min(index, list.length));
  return [...list.slice(0, at), item, ...list.slice(at)];
}

function insertAtIn(
  list: Items,
  containerId: ContainerId,
  index: number,
  inserted: BoardItem,
): Items {
  return mapItems(list, (item) => {
    if (item.kind === "row") return item;
    if (item.group.id === containerId) {
      return {
        ...item,
        group: {
          ...item.group,
          collapsed: false,
          children: insertedAt(item.group.children, index, inserted),
        },
      };
    }
    return withChildren(item, insertAtIn(item.group.children, containerId, index, inserted));
  });
}

/**
 * `item` placed at min(index, length) of the container's list. A target group is made anew
 * with `collapsed` false (inserting into a collapsed group opens it), and so is every other
 * group outside it.
 * REQUIRES: the container exists in the tree; otherwise nothing is inserted.
 */
export function insertAt(
  items: Items,
  containerId: ContainerId,
  index: number,
  item: BoardItem,
): BoardItem[] {
  if (containerId === ROOT_CONTAINER_ID) return insertedAt(items, index, item);
  return rootList(insertAtIn(items, containerId, index, item), items);
}
