// Saving a board of 5,000 rows, from the write step to the write's answer, against the least a save can
// do in the same run: JSON.stringify of the same board and a bare write of the same bytes. The
// host is replaced by one that creates the folder and writes the file with Node's own calls, so
// both sides pay the same disk costs and the ratio shows what the page adds.
// Run: npx vitest bench --config page/vite.config.ts --dir bench/page --run boardfile_save
// (node bench/page/boardfile_save_results.mjs prints the collector's line)
import { mkdirSync, mkdtempSync } from "node:fs";
import { mkdir, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { bench, describe } from "vitest";
import { writeStep } from "../../page/src/boardfile/fileSteps";
import type { BoardFileHost } from "../../page/src/host";
import type { AppData, BoardItem } from "../../page/src/model";

const ROWS = 5000;
const folder = mkdtempSync(join(tmpdir(), "tessery-save-bench-"));
mkdirSync(folder, { recursive: true });

function largeBoard(): AppData {
  const items: BoardItem[] = [];
  for (let r = 0; r < ROWS; r++) {
    items.push({
      kind: "row",
      row: {
        id: crypto.randomUUID(),
        type: r % 4 === 0 ? "note" : "full",
        title: `Section ${r + 1}`,
        text: r % 4 === 0 ? "Two lines\nof a note" : "Placeholder content for this row...",
        checked: false,
        color: r % 3 === 0 ? "#22c55e" : null,
        linkKind: "url",
      },
    });
  }
  return { appTitle: "Title", items, theme: "light", rowScale: 1, dropShadowsEnabled: false };
}

const board = largeBoard();

const diskHost: BoardFileHost = {
  exists: async () => false,
  readFile: async () => new Uint8Array(),
  createDataFolder: async () => {
    await mkdir(folder, { recursive: true });
  },
  writeFile: async (name, bytes) => {
    await writeFile(join(folder, name), bytes);
  },
  onCloseRequested: async () => () => {},
  destroyWindow: async () => {},
};

const encoder = new TextEncoder();

// Disk times on a shared machine vary a lot; longer runs steady the ratio. BENCH_QUICK=1 runs
// each case once.
const options =
  process.env.BENCH_QUICK === "1"
    ? { time: 0, iterations: 1, warmupTime: 0, warmupIterations: 0 }
    : { time: 3000, warmupTime: 500 };

describe(`save a board of ${ROWS} rows`, () => {
  bench(
    "JSON.stringify and a bare write of the same bytes",
    async () => {
      await writeFile(
        join(folder, "baseline.json"),
        encoder.encode(JSON.stringify(board, null, 2)),
      );
    },
    options,
  );
  bench("saveNow", () => writeStep(diskHost, board, null), options);
});
