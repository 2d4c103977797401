// The elements that rows and groups register while they are drawn, which drags and the move
// animation measure.

export type DragKind = "row" | "group";

/** The element maps that rows and groups register themselves in while they are drawn. */
export interface ElementRegistry {
  /** Container id → item id → the item's `row-item` or `group-box` element. */
  readonly itemElementsByContainer: Map<string, Map<string, HTMLElement>>;
  /** Group id → the group's `group-box` element. */
  readonly groupElements: Map<string, HTMLElement>;
}

function setRegistered(
  registry: Map<string, Map<string, HTMLElement>>,
  containerId: string,
  itemId: string,
  element: HTMLElement | null,
) {
  let elements = registry.get(containerId);
  if (element) {
    if (!elements) registry.set(containerId, (elements = new Map()));
    elements.set(itemId, element);
  } else if (elements?.get(itemId)) {
    elements.delete(itemId);
  }
}

/** Records the element of a row or group in `containerId`, or forgets it for null. */
export function registerItemElement(
  registry: ElementRegistry,
  containerId: string,
  itemId: string,
  element: HTMLElement | null,
): void {
  setRegistered(registry.itemElementsByContainer, containerId, itemId, element);
}

/** Records a group's element both as an item of `containerId` and as the group's own box. */
export function registerGroupElement(
  registry: ElementRegistry,
  containerId: string,
  groupId: string,
  element: HTMLElement | null,
): void {
  setRegistered(registry.itemElementsByContainer, containerId, groupId, element);
  if (element) registry.groupElements.set(groupId, element);
  else registry.groupElements.delete(groupId);
}
