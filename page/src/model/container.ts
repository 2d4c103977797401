import type { BoardItem } from "./types";

/**
 * The name of a list that holds items: ROOT_CONTAINER_ID for the root list, otherwise the id
 * of the group whose children it is.
 */
export type ContainerId = string;

export const ROOT_CONTAINER_ID: ContainerId = "root";

/** The list a container id names within the tree, or undefined when no such group exists. */
export function containerItems(
  items: readonly BoardItem[],
  containerId: ContainerId,
): readonly BoardItem[] | undefined {
  if (containerId === ROOT_CONTAINER_ID) return items;
  for (const item of items) {
    if (item.kind !== "group") continue;
    if (item.group.id === containerId) return item.group.children;
    const inner = containerItems(item.group.children, containerId);
    if (inner) return inner;
  }
  return undefined;
}
