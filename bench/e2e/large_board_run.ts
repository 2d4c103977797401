// Starts the real program on a board of `groups` groups of 40 rows and `looseRows` rows after
// them (drop shadows off, light theme), and resolves once every row has been drawn.
import { mkdirSync, writeFileSync } from "node:fs";
import { TesseryRun, UserFolders } from "../../tests/e2e/support/tessery";
import { waitFor, type Session } from "../../tests/e2e/support/webdriver";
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

/** Clicks the toolbar's edit button and resolves once every row and group shows edit mode. */
export async function enterEditMode(session: Session): Promise<void> {
  await (await session.find('button[title="Edit rows"]')).click();
  // Rows far from the view take edit mode in steps after the click.
  await waitFor(
    "every row in edit mode",
    () =>
      session.execute<boolean>(
        "return document.querySelectorAll('.row-list .drag-handle').length ===" +
          " document.querySelectorAll('.row-list .row-item, .row-list .group-box').length",
      ),
    600_000,
    200,
  );
}

/**
 * A page script that starts `body` and returns at once; `body` sees the script's arguments in
 * `args` and ends by calling `finish` with its outcome, which `runPolled` waits for. A large
 * board can keep the page busy for longer than one WebDriver request lasts.
 */
export function polled(body: string): string {
  return `
    const args = [...arguments].slice(0, -1);
    const done = arguments[arguments.length - 1];
    window.__benchOutcome = undefined;
    const finish = (outcome) => { window.__benchOutcome = outcome; };
    (async () => {${body}})().catch((error) => finish(String(error)));
    done(true);
  `;
}

/** Runs a script made by `polled` and resolves with its outcome. */
export async function runPolled<T>(session: Session, script: string, ...args: unknown[]) {
  await session.executeAsync(script, ...args);
  return waitFor(
    "the page's outcome",
    () => session.execute<T | null>("return window.__benchOutcome ?? null"),
    600_000,
    100,
  );
}
