import type { BoardItem } from "../model";
import { group, row } from "../test/boards";
import { CHUNK_ROWS, chunkRootItems, type RootEntry } from "./rowChunks";

const rows = (from: number, count: number) =>
  Array.from({ length: count }, (_, i) => row(`r${from + i}`));

/** The entries as a picture: a root item by its id, a chunk as [first..last] with its size. */
function picture(entries: readonly RootEntry[]): string[] {
  return entries.map((entry) => {
    if (entry.kind === "chunk") {
      const { rows: inside } = entry;
      return `[${inside[0].id}..${inside[inside.length - 1].id}:${inside.length}]`;
    }
    return entry.item.kind === "row" ? entry.item.row.id : entry.item.group.id;
  });
}

/** Chunks the items twice in a row, the second time from the heads of the first. */
function again(first: readonly BoardItem[], second: readonly BoardItem[]) {
  const { heads } = chunkRootItems(first, new Set());
  return picture(chunkRootItems(second, heads).entries);
}

describe("chunkRootItems", () => {
  it("leaves groups and runs of up to a chunk's rows as they are, and keeps their items", () => {
    const items = [...rows(1, CHUNK_ROWS), group("g", rows(100, 60)), row("last")];
    const { entries, heads } = chunkRootItems(items, new Set());
    expect(entries.map((entry) => (entry.kind === "item" ? entry.item : entry))).toEqual(items);
    expect(heads.size).toBe(0);
  });

  it("draws a longer run in chunks of its rows, each run on its own", () => {
    const items = [...rows(1, 90), group("g"), ...rows(200, 41)];
    expect(picture(chunkRootItems(items, new Set()).entries)).toEqual([
      "[r1..r40:40]",
      "[r41..r80:40]",
      "[r81..r90:10]",
      "g",
      "[r200..r239:40]",
      "[r240..r240:1]",
    ]);
  });

  it.each([
    [
      "a row inserted in a full chunk hands the chunk's last row to a new one",
      [...rows(1, 20), row("new"), ...rows(21, 60)],
      ["[r1..r39:40]", "[r40..r40:1]", "[r41..r80:40]"],
    ],
    [
      "a row removed leaves the chunks after it as they were",
      [...rows(1, 4), ...rows(6, 75)],
      ["[r1..r40:39]", "[r41..r80:40]"],
    ],
    [
      "the first row of a chunk removed gives the rest a chunk of their own",
      [...rows(1, 40), ...rows(42, 39)],
      ["[r1..r40:40]", "[r42..r80:39]"],
    ],
    [
      "rows added at the end fill the last chunk, then new ones",
      rows(1, 130),
      ["[r1..r40:40]", "[r41..r80:40]", "[r81..r120:40]", "[r121..r130:10]"],
    ],
  ])("keeps every other row in its chunk: %s", (_, changed, expected) => {
    expect(again(rows(1, 80), changed)).toEqual(expected);
  });
});
