import { afterEach, describe, expect, it } from "vitest";
import { CAN_RUN, TesseryRun } from "./support/tessery";

describe.skipIf(!CAN_RUN)("the program's window", () => {
  let program: TesseryRun | undefined;
  afterEach(async () => {
    await program?.stop();
    program = undefined;
  });

  it("shows the board page and ends when the window is closed", async () => {
    program = await TesseryRun.start();
    await program.waitForBoard();
    expect(await program.windowId()).toMatch(/^\d+$/);
    expect(await program.session.execute("return location.origin")).toBe("tessery://localhost");

    await program.requestClose();
    await program.waitForExit();
  });
});
