// The board file when something around the program goes wrong: a file that cannot be read at
// start, a file far deeper than the board allows, a full disk.
import { mkdirSync, readFileSync, readdirSync, rmdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { boardText, fullRow } from "./support/board";
import {
  CAN_MOUNT,
  CAN_RUN,
  FileWatch,
  TesseryRun,
  UserFolders,
  fillTitle,
  fullDiskLauncher,
} from "./support/tessery";
import { sleep, waitFor } from "./support/webdriver";

const TITLE = 'input[aria-label="App title"]';
/** The notice under the toolbar, as text; empty when there is none. */
const NOTICE = "return document.querySelector('[role=alert]')?.textContent ?? '';";

/** Groups nested `depth` deep, each holding one row; built as text, which JSON.stringify cannot. */
function nestedGroupsText(depth: number): string {
  let items = "[]";
  for (let level = depth - 1; level >= 0; level--) {
    const group = {
      id: `g${level}`,
      title: `Level ${level}`,
      color: "#8b5cf6",
      collapsed: false,
      children: [fullRow(`r${level}`, `Row ${level}`)],
    };
    const text = JSON.stringify({ kind: "group", group });
    items = `[${text.replace(/\]\}\}$/, items === "[]" ? "]}}" : `,${items.slice(1, -1)}]}}`)}]`;
  }
  return `{"appTitle":"Deep","items":${items},"theme":"light","rowScale":1,"dropShadowsEnabled":false}`;
}

if (CAN_RUN && !CAN_MOUNT) {
  console.warn("the full-disk case needs root, unshare and mount to mount a tmpfs: skipped");
}

const sideFiles = (folders: UserFolders) =>
  readdirSync(folders.appLocalData).filter((name) => /^app-data\.(corrupt|unsaved)-/.test(name));

describe.skipIf(!CAN_RUN)("the board file when things go wrong, in the real program", () => {
  const started: Array<{ stop(): unknown }> = [];
  async function start(folders: UserFolders, options?: Parameters<typeof TesseryRun.start>[1]) {
    const program = await TesseryRun.start(folders, options);
    started.push(program);
    await program.waitForBoard();
    await program.waitForCloseListener();
    return program;
  }
  afterEach(async () => {
    for (const thing of started.splice(0).reverse()) await thing.stop();
  });

  it("shows a board file that could be read only after the start, and never writes over it", async () => {
    const folders = new UserFolders();
    // A folder in place of the file: it exists, and reading it fails.
    mkdirSync(folders.boardFile, { recursive: true });
    const program = await start(folders);
    const { session } = program;
    await waitFor("the notice", async () =>
      /could not be read/.test(await session.execute<string>(NOTICE)),
    );

    rmdirSync(folders.boardFile);
    const theirs = boardText("Recovered", [fullRow("r1", "Mine", "kept")]);
    writeFileSync(folders.boardFile, theirs);
    const title = await session.find(TITLE);
    await waitFor("the file's board", async () => (await title.property("value")) === "Recovered");
    expect(
      await session.execute<string[]>(
        "return [...document.querySelectorAll('.row-title')].map((f) => f.value);",
      ),
    ).toEqual(["Mine"]);
    await waitFor("the notice to go", async () => (await session.execute<string>(NOTICE)) === "");

    await program.requestClose();
    await program.waitForExit();
    expect(JSON.parse(readFileSync(folders.boardFile, "utf8"))).toEqual(JSON.parse(theirs));
    expect(sideFiles(folders)).toEqual([]);
  });

  it("comes up within seconds on 1,500 nested groups, saves an edit and closes", async () => {
    const folders = new UserFolders();
    mkdirSync(folders.appLocalData, { recursive: true });
    const deep = nestedGroupsText(1500);
    writeFileSync(folders.boardFile, deep);
    const file = new FileWatch(folders.boardFile);
    started.push(file);
    const startedAt = Date.now();
    const program = await start(folders);
    const { session } = program;
    await waitFor(
      "the deep board",
      () =>
        session.execute<boolean>(
          "return !!document.querySelector('.group-title[value=\"Level 1499\"]');",
        ),
      10_000,
      50,
    );
    expect(Date.now() - startedAt).toBeLessThan(10_000);
    // The copy is made as the board shows; the notice tells of it once it is there.
    await waitFor("the notice of the copy", async () =>
      /The board file was repaired/.test(await session.execute<string>(NOTICE)),
    );
    const [backup] = sideFiles(folders);
    expect(readFileSync(join(folders.appLocalData, backup), "utf8")).toBe(deep);

    await (await session.find('button[title="Edit rows"]')).click();
    await (await session.find(TITLE)).type("!");
    const typedAt = Date.now();
    const write = await waitFor(
      "the edit on disk",
      () => file.writes.find((w) => w.text.includes('"appTitle": "Deep!"')),
      5000,
    );
    expect(write.at - typedAt).toBeLessThan(2000);

    await program.requestClose();
    await program.waitForExit(5000);
  });

  it.skipIf(!CAN_MOUNT)(
    "on a full disk keeps the window open once on a close with an unsaved edit, and closes on the second",
    async () => {
      const folders = new UserFolders();
      const { launcher } = fullDiskLauncher(
        folders,
        boardText("Full", [fullRow("r1", "Row", "text")]),
      );
      const program = await start(folders, { launcher });
      const { session } = program;
      const title = await session.find(TITLE);
      await waitFor("the board", async () => (await title.property("value")) === "Full");

      await (await session.find('button[title="Edit rows"]')).click();
      // More than the freed pages of the board file can take.
      await fillTitle(session, "Full " + "x".repeat(20000));
      await waitFor("the notice", async () =>
        /Changes are not being saved: the board file could not be written/.test(
          await session.execute<string>(NOTICE),
        ),
      );

      await program.requestClose();
      await waitFor("the notice of the held close", async () =>
        /closing it again discards/.test(await session.execute<string>(NOTICE)),
      );
      await sleep(1000);
      expect(program.running).toBe(true);
      await program.windowId(1000);

      await program.requestClose();
      await program.waitForExit(10_000);
    },
  );
});
