// Text fields that keep right-to-left text and narrow windows readable, in the real program.
import { mkdirSync, writeFileSync } from "node:fs";
import { afterEach, describe, expect, it } from "vitest";
import { boardText, fullRow } from "./support/board";
import { CAN_RUN, TesseryRun, UserFolders } from "./support/tessery";
import { sleep, waitFor } from "./support/webdriver";

describe.skipIf(!CAN_RUN)("the board's text fields in the real program", () => {
  const started: TesseryRun[] = [];
  async function start(folders: UserFolders) {
    const program = await TesseryRun.start(folders);
    started.push(program);
    await program.waitForBoard();
    await program.waitForCloseListener();
    return program;
  }
  afterEach(async () => {
    for (const program of started.splice(0).reverse()) await program.stop();
  });

  it("shows a long right-to-left title from its first word", async () => {
    const folders = new UserFolders();
    mkdirSync(folders.appLocalData, { recursive: true });
    const arabic = "مرحبا بكم في لوحتي اليومية للمهام والملاحظات والروابط المهمة جدا";
    writeFileSync(folders.boardFile, boardText(arabic, [fullRow("r1", arabic, arabic)]));
    const program = await start(folders);
    const fields = await waitFor("the board", () =>
      program.session
        .execute<Array<{ value: string; direction: string; overflows: boolean }>>(
          "return [...document.querySelectorAll('.toolbar-title, .row-title, .row-text')].map((f) => " +
            "({ value: f.value, direction: getComputedStyle(f).direction, " +
            "overflows: f.scrollWidth > f.clientWidth, scrollLeft: f.scrollLeft }));",
        )
        .then((found) => found.length === 3 && found[0].value === arabic && found),
    );
    for (const field of fields) expect(field).toMatchObject({ direction: "rtl", scrollLeft: 0 });
    expect(fields.some((field) => field.overflows)).toBe(true);
  });

  it.each(["view", "edit"])(
    "keeps a row's text at least as wide as its title in a 420 px window, in %s mode",
    async (mode) => {
      const folders = new UserFolders();
      mkdirSync(folders.appLocalData, { recursive: true });
      writeFileSync(
        folders.boardFile,
        boardText("Narrow", [
          fullRow("r1", "A long title for a row in a narrow window", "Some text"),
        ]),
      );
      const program = await start(folders);
      const { session } = program;
      await session.setWindowSize(420, 600);
      await waitFor("the narrow window", () =>
        session.execute<boolean>("return window.innerWidth <= 420;"),
      );
      if (mode === "edit") await (await session.find('button[title="Edit rows"]')).click();
      await sleep(200);
      const widths = await session.execute<{ title: number; text: number; row: number }>(
        "const row = document.querySelector('.row-item');" +
          "const width = (s) => row.querySelector(s).getBoundingClientRect().width;" +
          "return { title: width('.row-title'), text: width('.row-text'), row: row.getBoundingClientRect().width };",
      );
      expect(widths.row).toBeLessThanOrEqual(420);
      expect(widths.text).toBeGreaterThanOrEqual(widths.title);
      expect(widths.title).toBeGreaterThan(0);
    },
  );
});
