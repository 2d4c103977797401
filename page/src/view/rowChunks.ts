import type { BoardItem, BoardRow } from "../model";

/**
 * The most rows of the root list that one chunk holds. A run of more rows than this outside any
 * group is drawn in chunks of them, each a box of its own in the row list, which the page
 * skips as a whole when none of its rows changed and the engine lays out as one item of the
 * list: a keystroke in one of thousands of rows outside any group then costs what it costs in
 * a group, where every row of the run used to be drawn and laid out again. Shorter runs stand
 * in the row list as they are.
 */
export const CHUNK_ROWS = 40;

/** One entry of the row list: a root item as it is, or a chunk of consecutive root rows. */
export type RootEntry =
  | { readonly kind: "item"; readonly item: BoardItem }
  | { readonly kind: "chunk"; readonly key: string; readonly rows: readonly BoardRow[] };

export interface RootChunks {
  readonly entries: RootEntry[];
  /** The ids of the rows that begin a chunk, for the next call. */
  readonly heads: ReadonlySet<string>;
}

/**
 * The root items as the row list draws them. Chunks keep their rows from one change to the
 * next: a chunk begins at the first row of a long run, at every row that began one last time
 * (`heads`), and after `CHUNK_ROWS` rows, so that a row added, removed or moved changes only
 * the chunk it is in (a chunk that grows past its size hands its last rows to a new one), and
 * every other row stays in the box it is drawn in.
 */
export function chunkRootItems(
  items: readonly BoardItem[],
  heads: ReadonlySet<string>,
): RootChunks {
  const entries: RootEntry[] = [];
  const nextHeads = new Set<string>();
  let i = 0;
  while (i < items.length) {
    const item = items[i];
    if (item.kind !== "row") {
      entries.push({ kind: "item", item });
      i++;
      continue;
    }
    const run: BoardRow[] = [];
    for (let next = items[i]; i < items.length && next.kind === "row"; next = items[++i]) {
      run.push(next.row);
    }
    if (run.length <= CHUNK_ROWS) {
      for (let k = i - run.length; k < i; k++) entries.push({ kind: "item", item: items[k] });
      continue;
    }
    let chunk: BoardRow[] = [];
    for (const row of run) {
      if (chunk.length > 0 && (chunk.length >= CHUNK_ROWS || heads.has(row.id))) {
        entries.push({ kind: "chunk", key: chunk[0].id, rows: chunk });
        chunk = [];
      }
      if (chunk.length === 0) nextHeads.add(row.id);
      chunk.push(row);
    }
    entries.push({ kind: "chunk", key: chunk[0].id, rows: chunk });
  }
  return { entries, heads: nextHeads };
}
