// What a batch of mutation records of the row list says about the places of its items.

/**
 * The mark that the board view puts on a root item far from the view (`data-far`): the style
 * sheet then draws the item on a layer of its own, which moves nothing.
 */
export const FAR_MARK = "data-far";

/** The records less those of the far mark coming and going, which change no place. */
export function withoutFarMarks(records: readonly MutationRecord[]): MutationRecord[] {
  return records.filter((record) => record.attributeName !== FAR_MARK);
}

/** Whether the node is, or is inside, the drag ghost. */
export function isGhost(node: Node): boolean {
  const element = node instanceof Element ? node : node.parentElement;
  return element?.closest(".dragging") != null;
}

/**
 * Whether changes inside the row list may have moved an item: anything but changes in or of
 * the drag ghost, or writes that left an attribute or a text as it was (an update of a field
 * writes some of its attributes again, or changes and restores them, with no net change).
 */
export function changesLayout(records: readonly MutationRecord[]): boolean {
  const before = new Map<Node, Map<string | null, string | null>>();
  for (const record of records) {
    const { target } = record;
    if (isGhost(target)) continue;
    if (record.type === "childList") {
      for (const node of record.addedNodes) if (!isGhost(node)) return true;
      for (const node of record.removedNodes) if (!isGhost(node)) return true;
      continue;
    }
    // The first record of an attribute or text holds its value from before all of them.
    let values = before.get(target);
    if (!values) before.set(target, (values = new Map()));
    if (!values.has(record.attributeName)) values.set(record.attributeName, record.oldValue);
  }
  for (const [target, values] of before) {
    for (const [name, old] of values) {
      const now = name === null ? target.nodeValue : (target as Element).getAttribute(name);
      if (now !== old) return true;
    }
  }
  return false;
}

/** Whether nothing but the drag ghost follows the node among its siblings. */
function lastBeforeGhost(node: Node): boolean {
  for (let after = node.nextSibling; after !== null; after = after.nextSibling) {
    if (!isGhost(after)) return false;
  }
  return true;
}

/**
 * Whether the record adds nodes at the end of the row list: to the list itself, or to the chunk
 * of root rows that ends it.
 */
function addsAtEnd(record: MutationRecord, list: HTMLElement): boolean {
  if (record.type !== "childList") return false;
  const { target } = record;
  if (target === list) return true;
  return (
    target.parentNode === list &&
    target instanceof Element &&
    target.classList.contains("row-chunk") &&
    lastBeforeGhost(target)
  );
}

/**
 * Whether the records are nothing but items appended at the end of the row list (a large board
 * being drawn in steps: to the list, or to the chunk of rows that ends it) and changes inside
 * items appended so since the last measuring (their own effects set sizes after they are in the
 * page): every other place measured stays as it was. The items appended now join `appended`.
 */
export function onlyAppended(
  records: readonly MutationRecord[],
  list: HTMLElement,
  appended: Set<Node>,
): boolean {
  // A set rather than a list: a step of a large board appends thousands of items, each of which
  // sets its own sizes once it is in the page, and every such record is looked up here.
  const added = new Set<Node>();
  for (const record of records) {
    if (!addsAtEnd(record, list)) continue;
    const after = record.nextSibling;
    if (record.removedNodes.length > 0 || (after !== null && !isGhost(after))) return false;
    for (const node of record.addedNodes) added.add(node);
  }
  const inside = (node: Node | null) => {
    while (node && node !== list && !appended.has(node) && !added.has(node)) node = node.parentNode;
    return node !== null && node !== list;
  };
  for (const record of records) {
    if (addsAtEnd(record, list)) continue;
    if (!inside(record.target)) return false;
  }
  if (added.size === 0 && appended.size === 0) return false;
  for (const node of added) appended.add(node);
  return true;
}
