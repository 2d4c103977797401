// The board file when it cannot be read at start or changes under the program: a folder that
// cannot be looked into for a few seconds, a link whose target appears later, a FIFO in the
// file's place, a file replaced by another program, a disk that fills and frees. Each is judged by
// the files on disk.
import { execFileSync } from "node:child_process";
import {
  chmodSync,
  existsSync,
  lstatSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  rmdirSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import {
  CAN_MOUNT,
  CAN_RUN,
  IS_ROOT,
  TESSERY_BINARY,
  TesseryRun,
  UserFolders,
  fillTitle,
  fullDiskLauncher,
  hasProgram,
  shellQuote as quote,
} from "./support/tessery";
import { sleep, waitFor } from "./support/webdriver";

const TITLE = 'input[aria-label="App title"]';
const NOTICE = "return document.querySelector('[role=alert]')?.textContent ?? '';";

function boardText(appTitle: string, rowTitle = "Their row"): string {
  const row = {
    kind: "row",
    row: { id: "r1", type: "full", title: rowTitle, text: "", checked: false, color: null },
  };
  return JSON.stringify(
    { appTitle, items: [{ ...row, row: { ...row.row, linkKind: "url" } }], theme: "light" },
    null,
    2,
  );
}

const CAN_FREE = CAN_MOUNT && hasProgram("nsenter");
const CAN_DROP = !IS_ROOT || hasProgram("setpriv");

/**
 * A launcher that runs the program without the power to look past file modes: root keeps its
 * uid but loses the capabilities that ignore them, so a folder of mode 000 refuses it as it
 * refuses any user.
 */
function withoutOverride(folders: UserFolders): string {
  if (!IS_ROOT) return "";
  const launcher = join(folders.root, "tessery-bound-by-modes");
  writeFileSync(
    launcher,
    `#!/bin/sh\nexec setpriv --bounding-set -dac_override,-dac_read_search ${quote(TESSERY_BINARY)} "$@"\n`,
    { mode: 0o755 },
  );
  return launcher;
}

/** The files kept beside the board file (the folder also holds the engine's own data). */
const filesBeside = (folders: UserFolders) =>
  readdirSync(folders.appLocalData)
    .filter((name) => /^app-data\..+\.json$/.test(name))
    .sort();

/** The board file's title and row titles. */
function boardOnDisk(folders: UserFolders) {
  const board = JSON.parse(readFileSync(folders.boardFile, "utf8"));
  return {
    appTitle: board.appTitle,
    rows: board.items.map((item: { row: { title: string } }) => item.row.title),
  };
}

describe.skipIf(!CAN_RUN)("the board file read late or changed under the program", () => {
  const started: Array<{ stop(): unknown }> = [];
  const cleanups: Array<() => void> = [];
  async function start(folders: UserFolders, launcher = "") {
    const program = await TesseryRun.start(folders, { launcher });
    started.push(program);
    await program.waitForReady();
    return program;
  }
  afterEach(async () => {
    for (const thing of started.splice(0).reverse()) await thing.stop();
    for (const cleanup of cleanups.splice(0)) cleanup();
  });

  const notice = (program: TesseryRun) => program.session.execute<string>(NOTICE);
  const title = async (program: TesseryRun) =>
    (await program.session.find(TITLE)).property("value");

  it.skipIf(!CAN_DROP)(
    "a folder that cannot be looked into for 3 s at start: held, then the file's board, never the defaults on disk",
    async () => {
      const folders = new UserFolders();
      mkdirSync(folders.appLocalData, { recursive: true });
      const theirs = boardText("Theirs");
      writeFileSync(folders.boardFile, theirs);
      chmodSync(folders.appLocalData, 0o000);
      cleanups.push(() => chmodSync(folders.appLocalData, 0o755));
      const program = await start(folders, withoutOverride(folders));
      await waitFor("the notice", async () => /could not be checked/.test(await notice(program)));
      expect(await title(program)).toBe("Title");
      await sleep(Math.max(0, 3000 - (Date.now() - program.startedAt)));

      chmodSync(folders.appLocalData, 0o755);
      await waitFor("the file's board", async () => (await title(program)) === "Theirs", 10_000);
      await program.requestClose();
      await program.waitForExit();
      expect(JSON.parse(readFileSync(folders.boardFile, "utf8")).appTitle).toBe("Theirs");
      expect(filesBeside(folders)).toEqual([]);
    },
  );

  it("a link whose target appears later: held until then, the target's board shown and kept", async () => {
    const folders = new UserFolders();
    mkdirSync(folders.appLocalData, { recursive: true });
    const target = join(folders.root, "drive", "board.json");
    symlinkSync(target, folders.boardFile);
    const program = await start(folders);
    await waitFor("the notice", async () => /could not be read/.test(await notice(program)));
    await sleep(2500);
    expect(existsSync(target)).toBe(false);
    expect(lstatSync(folders.boardFile).isSymbolicLink()).toBe(true);

    mkdirSync(join(folders.root, "drive"));
    writeFileSync(target, boardText("On the drive"));
    await waitFor("the target's board", async () => (await title(program)) === "On the drive");
    await program.requestClose();
    await program.waitForExit();
    expect(JSON.parse(readFileSync(folders.boardFile, "utf8")).appTitle).toBe("On the drive");
    expect(filesBeside(folders)).toEqual([]);
  });

  it("a FIFO in the file's place: read at once as not a file; an edit holds the first close, the second discards", async () => {
    const folders = new UserFolders();
    mkdirSync(folders.appLocalData, { recursive: true });
    execFileSync("mkfifo", [folders.boardFile]);
    const program = await start(folders);
    await waitFor("the notice", async () => /not a regular file/.test(await notice(program)), 5000);

    await (await program.session.find('button[title="Edit rows"]')).click();
    await (await program.session.find(TITLE)).type("!");
    await sleep(700);
    await program.requestClose();
    await waitFor("the held close", async () =>
      /closing it again discards/.test(await notice(program)),
    );
    expect(program.running).toBe(true);
    await program.requestClose();
    await program.waitForExit();
    expect(lstatSync(folders.boardFile).isFIFO()).toBe(true);
    expect(filesBeside(folders)).toEqual([]);
  });

  /** A folder in the file's place: it is there and cannot be read until the test removes it. */
  async function lateRead() {
    const folders = new UserFolders();
    mkdirSync(folders.boardFile, { recursive: true });
    const program = await start(folders);
    await waitFor("the notice", async () => /could not be read/.test(await notice(program)));
    const theirs = boardText("Theirs");
    const readable = () => {
      rmdirSync(folders.boardFile);
      writeFileSync(folders.boardFile, theirs);
    };
    return { folders, program, readable };
  }

  it("Ctrl+Z after a late read keeps the file's board on screen and on disk", async () => {
    const { folders, program, readable } = await lateRead();
    readable();
    await waitFor("the file's board", async () => (await title(program)) === "Theirs");
    await program.session.execute(
      "window.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true }));",
    );
    await sleep(1000);
    expect(await title(program)).toBe("Theirs");
    const rows = await program.session.execute<string[]>(
      "return [...document.querySelectorAll('.row-title')].map((f) => f.value);",
    );
    expect(rows).toEqual(["Their row"]);
    expect(boardOnDisk(folders)).toEqual({ appTitle: "Theirs", rows: ["Their row"] });
    await program.requestClose();
    await program.waitForExit();
    expect(boardOnDisk(folders)).toEqual({ appTitle: "Theirs", rows: ["Their row"] });
  });

  it("a close soon after a late read that kept edits aside is held with the notice naming the file", async () => {
    const { folders, program, readable } = await lateRead();
    await (await program.session.find('button[title="Edit rows"]')).click();
    await (await program.session.find(TITLE)).type(" mine");
    await sleep(700);
    readable();
    await waitFor("the file's board", async () => (await title(program)) === "Theirs", 10_000, 10);
    await sleep(300);
    await program.requestClose();
    const text = await waitFor("the notice naming the file", async () => {
      const shown = await notice(program);
      return /kept beside it as app-data\.unsaved-/.test(shown) && shown;
    });
    await sleep(500);
    expect(program.running).toBe(true);
    const [aside] = filesBeside(folders);
    expect(text).toContain(aside);
    expect(JSON.parse(readFileSync(join(folders.appLocalData, aside), "utf8")).appTitle).toBe(
      "Title mine",
    );

    await program.requestClose();
    await program.waitForExit();
    expect(boardOnDisk(folders)).toEqual({ appTitle: "Theirs", rows: ["Their row"] });
    expect(filesBeside(folders)).toEqual([aside]);
  });

  it("a board file replaced by another program is kept as found, byte for byte, before the next write", async () => {
    const folders = new UserFolders();
    mkdirSync(folders.appLocalData, { recursive: true });
    writeFileSync(folders.boardFile, boardText("Mine"));
    const program = await start(folders);
    await waitFor("the board", async () => (await title(program)) === "Mine");
    await sleep(800);
    const restored = boardText("Restored from a backup", "An old row");
    writeFileSync(folders.boardFile, restored);

    await (await program.session.find('button[title="Edit rows"]')).click();
    await (await program.session.find(TITLE)).type("!");
    await waitFor(
      "the edit on disk",
      () => JSON.parse(readFileSync(folders.boardFile, "utf8")).appTitle === "Mine!",
    );
    const [found, ...more] = filesBeside(folders);
    expect(more).toEqual([]);
    expect(found).toMatch(/^app-data\.found-\d{8}T\d{6}\.\d{3}Z\.json$/);
    expect(readFileSync(join(folders.appLocalData, found), "utf8")).toBe(restored);
    expect(await notice(program)).toContain(`kept as found beside it as ${found}`);
  });

  it.skipIf(!CAN_FREE)(
    "a write that failed on a full disk is tried again once space is freed, with no further edit",
    async () => {
      const folders = new UserFolders();
      const { launcher, filler } = fullDiskLauncher(folders, boardText("Full"));
      const program = await start(folders, launcher);
      const { session } = program;
      await waitFor("the board", async () => (await title(program)) === "Full");
      await (await session.find('button[title="Edit rows"]')).click();
      // More than the freed pages of the board file can take.
      await fillTitle(session, "Full " + "x".repeat(20000));
      await waitFor("the notice", async () => /could not be written/.test(await notice(program)));

      // The disk is the program's own mount: free it from inside its namespace.
      execFileSync("nsenter", ["-t", String(program.pid), "-m", "--", "rm", "-f", filler]);
      const onDisk = () =>
        execFileSync("nsenter", ["-t", String(program.pid), "-m", "--", "cat", folders.boardFile], {
          encoding: "utf8",
        });
      await waitFor("the edit on disk", () => JSON.parse(onDisk()).appTitle.length > 20000, 10_000);
      await waitFor("the notice to go", async () => (await notice(program)) === "");
      await program.requestClose();
      await program.waitForExit();
    },
  );
});
