// Helpers for the tests of tree operations: deep freezing, so that an operation which changes
// its input throws, and compact views of a tree and of what two trees share.
import type { BoardItem } from "../model";

export function deepFreeze<T>(value: T): T {
  if (value !== null && typeof value === "object" && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const member of Object.values(value)) deepFreeze(member);
  }
  return value;
}

/** Every row item of the tree by its row's id (the last one wins for a repeated id). */
export function rowItemsById(items: readonly BoardItem[]): Map<string, BoardItem> {
  const out = new Map<string, BoardItem>();
  const walk = (list: readonly BoardItem[]) => {
    for (const item of list) {
      if (item.kind === "row") out.set(item.row.id, item);
      else walk(item.group.children);
    }
  };
  walk(items);
  return out;
}

/** The ids of the rows whose item objects differ between two trees (missing ones included). */
export function rowItemsNotShared(
  before: readonly BoardItem[],
  after: readonly BoardItem[],
): string[] {
  const old = rowItemsById(before);
  return [...rowItemsById(after)].filter(([id, item]) => old.get(id) !== item).map(([id]) => id);
}

/**
 * A compact picture of a tree for assertions: rows by id, groups as id[...children], with
 * "+" after a collapsed group's id.
 */
export function shape(items: readonly BoardItem[]): string {
  return items
    .map((item) =>
      item.kind === "row"
        ? item.row.id
        : `${item.group.id}${item.group.collapsed ? "+" : ""}[${shape(item.group.children)}]`,
    )
    .join(" ");
}
