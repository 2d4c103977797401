// One drag in the real program, as a user does it: edit mode, press the first row's handle,
// move the pointer over the lower half of the last row, release. The board shows the new order
// and the board file gets it half a second later.
import { afterEach, describe, expect, it } from "vitest";
import { CAN_RUN, FileWatch, TesseryRun, UserFolders } from "./support/tessery";
import { at, pointer } from "./support/pointer";
import type { Session } from "./support/webdriver";

interface SavedBoard {
  items: Array<{ kind: string; row?: { title: string } }>;
}

function rowTitles(session: Session): Promise<string[]> {
  return session.execute<string[]>(
    "return [...document.querySelectorAll('.row-list > .row-item:not(.dragging) > .row-title')]" +
      ".map((field) => field.value);",
  );
}

describe.skipIf(!CAN_RUN)("dragging in the real program", () => {
  const started: Array<{ stop(): unknown }> = [];
  afterEach(async () => {
    for (const thing of started.splice(0).reverse()) await thing.stop();
  });

  it("moves the first row to the end by its handle and saves the new order", async () => {
    const folders = new UserFolders();
    const file = new FileWatch(folders.boardFile);
    started.push(file);
    const program = await TesseryRun.start(folders);
    started.push(program);
    await program.waitForBoard();
    await file.waitForWrites(1);
    const { session } = program;

    await (await session.find('button[title="Edit rows"]')).click();
    const handle = await session.waitForElement(".row-list > .row-item:first-child .drag-handle");
    const last = await session.find(".row-list > .row-item:last-of-type");
    expect(await rowTitles(session)).toEqual([1, 2, 3, 4, 5].map((n) => `Section ${n}`));

    await pointer(session, [
      { type: "pointerMove", duration: 0, ...at(handle) },
      { type: "pointerDown", button: 0 },
      { type: "pause", duration: 100 },
      // Below the middle of the last row, which has moved up into the lifted row's place.
      { type: "pointerMove", duration: 300, ...at(last, 0, 10) },
      { type: "pause", duration: 100 },
      { type: "pointerUp", button: 0 },
    ]);

    const order = ["Section 2", "Section 3", "Section 4", "Section 5", "Section 1"];
    expect(await rowTitles(session)).toEqual(order);
    expect(
      await session.execute<number>("return document.querySelectorAll('.dragging').length;"),
    ).toBe(0);
    const write = await file.waitForWrites(2);
    const saved = JSON.parse(write.text) as SavedBoard;
    expect(saved.items.map((item) => item.row?.title)).toEqual(order);
  });
});
