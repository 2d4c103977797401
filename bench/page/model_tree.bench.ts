// Tree operations on a large board, each against two baselines of the same run: a bare copy of
// the lists the operation must rebuild (the root list and the one group's children), and a bare
// walk that reads every row id once, which is the least an operation without an index by id can
// do (mapRow must change every row with the id, so it cannot stop at the first).
// Run: npx vitest bench --config page/vite.config.ts --dir bench/page --run
// The summary under each group gives the ratios; node bench/page/model_tree_results.mjs runs
// this file and prints each operation's median against the bare walk's, the target being 1.5.
// BENCH_QUICK=1 runs each case once.
import { bench, describe } from "vitest";
import type { BoardItem } from "../../page/src/model";
import { insertAt, mapRow, structureKey, takeItem } from "../../page/src/model";

const OPTIONS =
  process.env.BENCH_QUICK === "1"
    ? { time: 0, iterations: 1, warmupTime: 0, warmupIterations: 0 }
    : {};

const GROUPS = 100;
const ROWS_PER_GROUP = 100;

function largeBoard(): BoardItem[] {
  const root: BoardItem[] = [];
  for (let g = 0; g < GROUPS; g++) {
    const children: BoardItem[] = [];
    for (let r = 0; r < ROWS_PER_GROUP; r++) {
      children.push({
        kind: "row",
        row: {
          id: crypto.randomUUID(),
          type: "full",
          title: `Section ${g * ROWS_PER_GROUP + r + 1}`,
          text: "Placeholder content for this row...",
          checked: false,
          color: null,
          linkKind: "url",
        },
      });
    }
    root.push({
      kind: "group",
      group: {
        id: crypto.randomUUID(),
        title: `Group ${g + 1}`,
        color: "#8b5cf6",
        collapsed: false,
        children,
      },
    });
  }
  return root;
}

const root = largeBoard();
const targetGroup = root[GROUPS / 2];
if (targetGroup.kind !== "group") throw new Error("board without groups");
const siblings = targetGroup.group.children;
const targetRow = siblings[ROWS_PER_GROUP / 2];
if (targetRow.kind !== "row") throw new Error("group without rows");
const rowId = targetRow.row.id;
const groupId = targetGroup.group.id;

// Results go here so that no engine can drop the work as unused.
let sink: unknown;

function bareCopy() {
  sink = [root.slice(), siblings.slice()];
}

function walk(items: readonly BoardItem[]): number {
  let seen = 0;
  for (const item of items) {
    if (item.kind === "row") seen += item.row.id === rowId ? 1 : 0;
    else seen += walk(item.group.children);
  }
  return seen;
}

function bareWalk() {
  sink = walk(root);
}

describe("change one row of 10,000 in 100 groups", () => {
  bench("bare copy of the root list and the group's children", bareCopy, OPTIONS);
  bench("bare walk of every row", bareWalk, OPTIONS);
  bench(
    "mapRow",
    () => {
      sink = mapRow(root, rowId, (row) => ({ ...row, text: "changed" }));
    },
    OPTIONS,
  );
});

describe("move one row within its group", () => {
  bench("bare copy of the root list and the group's children", bareCopy, OPTIONS);
  bench("bare walk of every row", bareWalk, OPTIONS);
  bench(
    "takeItem + insertAt",
    () => {
      const taken = takeItem(root, rowId)!;
      sink = insertAt(taken.items, groupId, 10, taken.item);
    },
    OPTIONS,
  );
});

describe("structureKey of 10,000 rows in 100 groups", () => {
  bench(
    "structureKey",
    () => {
      sink = structureKey(root);
    },
    OPTIONS,
  );
});

export { sink };
