// A large board in the real program: it is drawn from the top, the first screen at once and the
// rest in steps right after, and everything works on it as on a small one meanwhile and after.
import { mkdirSync, writeFileSync } from "node:fs";
import { afterEach, describe, expect, it } from "vitest";
import { CAN_RUN, FileWatch, TesseryRun, UserFolders } from "./support/tessery";
import { at, pointer } from "./support/pointer";
import { waitFor, type Element, type Session } from "./support/webdriver";
import { group, titledRow } from "../../page/src/test/boards";
import type { BoardItem } from "../../page/src/model";

const GROUPS = 60;
const PER_GROUP = 40;
const LOOSE = 5;
const ROWS = GROUPS * PER_GROUP + LOOSE;

// Groups of rows r1, r2 ... in order, then a few rows outside any group; each row titled with
// its id, and its text "text of" the id.
function largeBoard(): BoardItem[] {
  const items: BoardItem[] = [];
  let n = 0;
  const next = () => {
    const id = `r${++n}`;
    return titledRow(id, { text: `text of ${id}` });
  };
  for (let g = 1; g <= GROUPS; g++) {
    items.push(group(`g${g}`, Array.from({ length: PER_GROUP }, next)));
  }
  for (let r = 0; r < LOOSE; r++) items.push(next());
  return items;
}

function savedRowTitles(text: string): string[] {
  const titles: string[] = [];
  const walk = (items: BoardItem[]) => {
    for (const item of items) {
      if (item.kind === "row") titles.push(item.row.title);
      else walk(item.group.children);
    }
  };
  walk((JSON.parse(text) as { items: BoardItem[] }).items);
  return titles;
}

/** Drags by the handle to just above the middle of the row `above`, and drops. */
async function dragAbove(session: Session, handle: Element, above: Element) {
  await pointer(session, [
    { type: "pointerMove", duration: 0, ...at(handle) },
    { type: "pointerDown", button: 0 },
    { type: "pause", duration: 100 },
    { type: "pointerMove", duration: 300, ...at(above, 0, -8) },
    { type: "pause", duration: 100 },
    { type: "pointerUp", button: 0 },
  ]);
}

const DRAWN_TITLES =
  "return [...document.querySelectorAll('.row-item .row-title')].map((f) => f.value);";
// A busy machine takes seconds a step on boards of this size.
const DRAWN_WITHIN_MS = 60_000;
const allIds = Array.from({ length: ROWS }, (_, i) => `r${i + 1}`);

describe.skipIf(!CAN_RUN)("a large board in the real program", () => {
  const started: Array<{ stop(): unknown }> = [];
  afterEach(async () => {
    for (const thing of started.splice(0).reverse()) await thing.stop();
  });

  async function start(items: BoardItem[] = largeBoard()) {
    const folders = new UserFolders();
    mkdirSync(folders.appLocalData, { recursive: true });
    const board = { appTitle: "Large", items, theme: "light", rowScale: 1 };
    writeFileSync(folders.boardFile, JSON.stringify({ ...board, dropShadowsEnabled: false }));
    const file = new FileWatch(folders.boardFile);
    started.push(file);
    const program = await TesseryRun.start(folders);
    started.push(program);
    return { program, file, session: program.session };
  }

  it("shows every row in order, takes a keystroke at once and saves it", async () => {
    const { session, file } = await start();
    // As soon as the board's first rows are there, before the rest: edit mode and a keystroke.
    // The board takes input once its load has ended.
    await session.waitForElement('main[aria-busy="false"] .row-item .row-text');
    await (await session.find('button[title="Edit rows"]')).click();
    await (await session.find(".row-item .row-text")).type("!");
    const early = await session.execute<string[]>(DRAWN_TITLES);
    expect(early.length).toBeGreaterThan(0);
    expect(early, "the rows drawn first are the board's first rows").toEqual(
      allIds.slice(0, early.length),
    );

    await waitFor(
      "every row drawn",
      async () =>
        (await session.execute<string[]>(DRAWN_TITLES)).length === ROWS ? true : undefined,
      DRAWN_WITHIN_MS,
    );
    expect(await session.execute<string[]>(DRAWN_TITLES)).toEqual(allIds);
    expect(
      await session.execute<string>("return document.querySelector('.row-item .row-text').value"),
    ).toBe("text of r1!");

    const saved = await waitFor("the keystroke in the board file", () =>
      file.writes.find((write) => write.text.includes("text of r1!")),
    );
    expect(savedRowTitles(saved.text)).toEqual(allIds);
  });

  it("draws every row of groups larger than a step", async () => {
    // Five groups of 400 rows: each step draws at least one more group.
    let n = 0;
    const items = Array.from({ length: 5 }, (_, g) =>
      group(
        `g${g + 1}`,
        Array.from({ length: 400 }, () => titledRow(`r${++n}`)),
      ),
    );
    const ids = Array.from({ length: n }, (_, i) => `r${i + 1}`);
    const { session } = await start(items);
    await waitFor(
      "every row drawn",
      async () => ((await session.execute<string[]>(DRAWN_TITLES)).length === n ? true : undefined),
      DRAWN_WITHIN_MS,
    );
    expect(await session.execute<string[]>(DRAWN_TITLES)).toEqual(ids);
  });

  it("shows one group of 5,000 sub-groups whole and saves a keystroke in its last one", async () => {
    // The shape a file of groups nested thousands deep takes once the reader has lifted them.
    const SUBGROUPS = 5000;
    const subgroups = Array.from({ length: SUBGROUPS }, (_, i) =>
      group(`s${i + 1}`, [titledRow(`r${i + 1}`)]),
    );
    const { session, file } = await start([group("g", subgroups)]);
    const titles = ["g", ...subgroups.map((item) => item.group.id)];
    const drawnGroups = () =>
      session.execute<string[]>(
        "return [...document.querySelectorAll('.group-title')].map((f) => f.value);",
      );
    await waitFor(
      "every group drawn",
      async () => ((await drawnGroups()).length === titles.length ? true : undefined),
      DRAWN_WITHIN_MS,
      200,
    );
    expect(await drawnGroups()).toEqual(titles);

    await (await session.find('button[title="Edit rows"]')).click();
    const last = ".group-body > .group-box:last-child .row-item";
    await session.execute(`document.querySelector(${JSON.stringify(last)}).scrollIntoView()`);
    await (await session.waitForElement(`${last}.editable .row-text`, DRAWN_WITHIN_MS)).type("!");
    const saved = await waitFor(
      "the keystroke in the board file",
      () => file.writes.find((write) => write.text.includes('"text": "!"')),
      DRAWN_WITHIN_MS,
    );
    const typed = subgroups.map((item, i) =>
      group(item.group.id, [titledRow(`r${i + 1}`, { text: i === SUBGROUPS - 1 ? "!" : "" })]),
    );
    expect((JSON.parse(saved.text) as { items: BoardItem[] }).items).toEqual([group("g", typed)]);
  });

  it("drags a row drawn late over another one drawn late", async () => {
    const { session, file } = await start();
    await waitFor(
      "every row drawn",
      async () =>
        (await session.execute<string[]>(DRAWN_TITLES)).length === ROWS ? true : undefined,
      DRAWN_WITHIN_MS,
    );
    await (await session.find('button[title="Edit rows"]')).click();
    await session.execute(
      "document.querySelector('.row-list > .row-item:last-child').scrollIntoView()",
    );
    // The rows far from where edit mode was entered take it right after those near the view.
    const handle = await session.waitForElement(
      ".row-list > .row-item:last-child .drag-handle",
      DRAWN_WITHIN_MS,
    );
    const above = await session.find(".row-list > .row-item:nth-last-child(3)");
    const writes = file.writes.length;

    // Onto the row two places up, drawn in the last step like the dragged one.
    await dragAbove(session, handle, above);

    const last = ROWS - LOOSE;
    const order = [...allIds.slice(0, last + 2), `r${ROWS}`, `r${ROWS - 2}`, `r${ROWS - 1}`];
    expect(await session.execute<string[]>(DRAWN_TITLES)).toEqual(order);
    const write = await file.waitForWrites(writes + 1);
    expect(savedRowTitles(write.text)).toEqual(order);
  });

  it("draws thousands of rows outside any group in order, drags one among them and saves it", async () => {
    // A run this long is drawn in chunks of rows; a drag moves a row from one chunk to another.
    const n = 3000;
    const items = Array.from({ length: n }, (_, i) => titledRow(`r${i + 1}`));
    const ids = items.map((item) => (item.kind === "row" ? item.row.id : ""));
    const { session, file } = await start(items);
    await waitFor(
      "every row drawn",
      async () => ((await session.execute<string[]>(DRAWN_TITLES)).length === n ? true : undefined),
      DRAWN_WITHIN_MS,
    );
    expect(await session.execute<string[]>(DRAWN_TITLES)).toEqual(ids);
    // The chunks add nothing to the eye: the space between two rows is the same inside a chunk
    // and across the edge of one.
    const spaces = await session.execute<number[]>(`
      const rows = [...document.querySelectorAll(".row-list .row-item")].slice(35, 45);
      return rows.slice(1).map((row, i) =>
        Math.round(row.getBoundingClientRect().top - rows[i].getBoundingClientRect().bottom));
    `);
    expect(new Set(spaces)).toEqual(new Set([8]));

    await (await session.find('button[title="Edit rows"]')).click();
    // Chunks of 40 rows: r1482 is the second row of the 38th chunk, r1480 the last of the 37th.
    const rowAt = (chunk: number, row: number) =>
      `.row-list > .row-chunk:nth-child(${chunk}) > .row-item:nth-child(${row})`;
    await session.execute(
      `document.querySelector(${JSON.stringify(rowAt(38, 2))}).scrollIntoView({ block: "center" })`,
    );
    const handle = await session.waitForElement(
      `${rowAt(38, 2)}.editable .drag-handle`,
      DRAWN_WITHIN_MS,
    );
    const above = await session.find(rowAt(37, 40));
    const writes = file.writes.length;
    // Onto the row two places up, which stands in the chunk before.
    await dragAbove(session, handle, above);

    const order = [...ids.slice(0, 1479), "r1482", "r1480", "r1481", ...ids.slice(1482)];
    expect(await session.execute<string[]>(DRAWN_TITLES)).toEqual(order);
    const write = await file.waitForWrites(writes + 1);
    expect(savedRowTitles(write.text)).toEqual(order);
  });
});
