import { execFile } from "node:child_process";
import { closeSync, constants, mkdirSync, openSync, readFileSync, readdirSync } from "node:fs";
import { statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { afterEach, describe, expect, it } from "vitest";
import { CAN_RUN, FileWatch, TesseryRun, UserFolders } from "./support/tessery";
import { sleep, waitFor } from "./support/webdriver";

const ARROW_RIGHT = "\uE014";
const TITLE = 'input[aria-label="App title"]';
const DEBOUNCE_MS = 500;
/** Far longer than any save takes once its timer has fired. */
const QUIET_MS = 1500;

interface SavedBoard {
  appTitle: string;
  items: Array<{ kind: string; row?: { title: string; text: string } }>;
  theme: string;
  rowScale: number;
  dropShadowsEnabled: boolean;
}

const parse = (text: string) => JSON.parse(text) as SavedBoard;

describe.skipIf(!CAN_RUN)("the board file in the real program", () => {
  const started: Array<{ stop(): unknown }> = [];
  async function start(folders?: UserFolders) {
    const program = await TesseryRun.start(folders);
    started.push(program);
    await program.waitForBoard();
    return program;
  }
  function watch(folders: UserFolders) {
    const fileWatch = new FileWatch(folders.boardFile);
    started.push(fileWatch);
    return fileWatch;
  }
  afterEach(async () => {
    for (const thing of started.splice(0).reverse()) await thing.stop();
  });

  it("writes the five placeholder rows once, half a second after the load, on a first start", async () => {
    const folders = new UserFolders();
    const file = watch(folders);
    const program = await start(folders);
    const pageStart = await program.session.execute<number>("return performance.timeOrigin");

    const write = await file.waitForWrites(1);
    const board = parse(write.text);
    expect(board).toMatchObject({
      appTitle: "Title",
      theme: "light",
      rowScale: 1,
      dropShadowsEnabled: false,
    });
    expect(board.items.map((item) => [item.kind, item.row?.title])).toEqual(
      [1, 2, 3, 4, 5].map((n) => ["row", `Section ${n}`]),
    );
    expect(write.text).toBe(JSON.stringify(board, null, 2));
    // File times come from a coarse clock; allow it a few milliseconds.
    expect(write.mtimeMs - pageStart).toBeGreaterThanOrEqual(DEBOUNCE_MS - 10);
    await sleep(QUIET_MS);
    expect(file.writes).toHaveLength(1);
  });

  it("writes once, half a second after the last keystroke, when typing with short pauses", async () => {
    const folders = new UserFolders();
    const file = watch(folders);
    const program = await start(folders);
    await file.waitForWrites(1);
    await (await program.session.find('button[title="Edit rows"]')).click();
    const title = await program.session.find(TITLE);

    let lastKey = 0;
    for (const key of "abcd") {
      await title.type(key);
      lastKey = Date.now();
      await sleep(250);
    }
    const write = await file.waitForWrites(2);
    await sleep(QUIET_MS);

    expect(file.writes).toHaveLength(2);
    expect(parse(write.text).appTitle).toBe("Titleabcd");
    expect(write.at - lastKey).toBeGreaterThanOrEqual(DEBOUNCE_MS - 10);
  });

  it("saves a change of theme, row size or shadows, and not edit mode or the pin", async () => {
    const folders = new UserFolders();
    const file = watch(folders);
    const program = await start(folders);
    await file.waitForWrites(1);
    const { session } = program;

    for (const [name, act] of [
      ["edit mode", async () => (await session.find('button[title="Edit rows"]')).click()],
      ["the pin", async () => (await session.find('button[title="Keep window on top"]')).click()],
    ] as const) {
      await act();
      await sleep(DEBOUNCE_MS + QUIET_MS);
      expect(file.writes, `${name} saved the board`).toHaveLength(1);
    }

    await (await session.find('button[title="Settings"]')).click();
    const steps: Array<[string, () => Promise<void>, Partial<SavedBoard>]> = [
      [
        "dark mode",
        async () =>
          (await session.find(".settings-panel label.settings-row:nth-of-type(1)")).click(),
        { theme: "dark" },
      ],
      [
        "drop shadows",
        async () =>
          (await session.find(".settings-panel label.settings-row:nth-of-type(2)")).click(),
        { theme: "dark", dropShadowsEnabled: true },
      ],
      [
        "row size",
        async () => (await session.find('input[aria-label="Row size"]')).type(ARROW_RIGHT),
        { dropShadowsEnabled: true, rowScale: 1.05 },
      ],
    ];
    for (const [index, [name, act, saved]] of steps.entries()) {
      await act();
      const write = await file.waitForWrites(index + 2, DEBOUNCE_MS + QUIET_MS).catch(() => {
        throw new Error(`${name} did not save the board`);
      });
      expect(parse(write.text), name).toMatchObject(saved);
    }
  });

  it("writes a change made just before closing, and shows it again after a restart", async () => {
    const folders = new UserFolders();
    const file = watch(folders);
    let program = await start(folders);
    await file.waitForWrites(1);
    await program.waitForCloseListener();
    await (await program.session.find('button[title="Edit rows"]')).click();
    await (await program.session.find(TITLE)).type("X");
    await sleep(100);
    await program.requestClose();
    await program.waitForWindowGone();
    const gone = Date.now();
    await program.waitForExit();

    // The automatic save may still come while the window is being destroyed; what matters is
    // that the change was on disk before the window went.
    const saved = file.writes.find((write) => parse(write.text).appTitle === "TitleX");
    expect(saved, "the change was not written").toBeDefined();
    expect(saved!.mtimeMs).toBeLessThanOrEqual(gone);
    const last = parse(file.writes.at(-1)!.text);
    expect(last.appTitle).toBe("TitleX");
    const rowIds = last.items;
    const writesBefore = file.writes.length;

    program = await start(folders);
    const title = await program.session.find(TITLE);
    await waitFor("the saved title", async () => (await title.property("value")) === "TitleX");
    const restartSave = await file.waitForWrites(writesBefore + 1);
    expect(parse(restartSave.text).items).toEqual(rowIds);
  });

  it("destroys the window without writing when closed before the load has ended", async () => {
    const folders = new UserFolders();
    mkdirSync(folders.appLocalData, { recursive: true });
    // Reading a named pipe waits for a writer, which holds the load open for as long as we like.
    await promisify(execFile)("mkfifo", [folders.boardFile], { timeout: 5000 });
    const program = await start(folders);
    await program.waitForCloseListener();
    await program.requestClose();
    await program.waitForWindowGone();
    // Let the held read finish so that the program can end.
    closeSync(openSync(folders.boardFile, constants.O_RDWR | constants.O_NONBLOCK));
    await program.waitForExit();

    expect(statSync(folders.boardFile).isFIFO()).toBe(true);
    expect(readdirSync(folders.appLocalData).filter((name) => name.startsWith("app-data"))).toEqual(
      ["app-data.json"],
    );
  });

  it("keeps a board file it cannot parse as a backup, and starts with the default board", async () => {
    const folders = new UserFolders();
    mkdirSync(folders.appLocalData, { recursive: true });
    const damaged = Buffer.from('{"appTitle": "Mine", "items": [\u00ff', "latin1");
    writeFileSync(folders.boardFile, damaged);
    const file = watch(folders);
    const program = await start(folders);

    const write = await waitFor("the first save", () =>
      file.writes.find((w) => w.text !== damaged.toString("utf8")),
    );
    expect(parse(write.text).appTitle).toBe("Title");
    expect(await (await program.session.find(TITLE)).property("value")).toBe("Title");
    const backups = readdirSync(folders.appLocalData).filter((name) =>
      /^app-data\.corrupt-\d{8}T\d{6}\.\d{3}Z\.json$/.test(name),
    );
    expect(backups).toHaveLength(1);
    expect(readFileSync(join(folders.appLocalData, backups[0]))).toEqual(damaged);
  });
});
