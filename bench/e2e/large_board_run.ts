// Starts the real program on a board of `groups` groups of 40 rows and `looseRows` rows after
// them (drop shadows off, light theme), and resolves once every row has been drawn.
import { mkdirSync, writeFileSync } from "node:fs";
import { TesseryRun, UserFolders } from "../../tests/e2e/support/tessery";
import { waitFor } from "../../tests/e2e/support/webdriver";
import { benchBoard } from "../page/large_board";

export async function startOnLargeBoard(groups: number, looseRows: number): Promise<TesseryRun> {
  const folders = new UserFolders();
  mkdirSync(folders.appLocalData, { recursive: true });
  const board = {
    appTitle: "Title",
    items: benchBoard(groups, 40, looseRows),
    theme: "light",
    rowScale: 1,
    dropShadowsEnabled: false,
  };
  writeFileSync(folders.boardFile, JSON.stringify(board, null, 2));
  const program = await TesseryRun.start(folders);
  await program.waitForBoard(60_000);
  const { session } = program;
  await session.waitForElement(".row-item");
  // A large board is drawn in steps.
  const expected = groups * 40 + looseRows;
  await waitFor(
    "every row drawn",
    async () =>
      (await session.execute<number>("return document.querySelectorAll('.row-item').length")) ===
      expected,
    60_000,
    100,
  );
  return program;
}
