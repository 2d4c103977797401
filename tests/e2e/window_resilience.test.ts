import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { dropOnto, webProcessOf } from "./support/desktop";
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

interface WindowEvent {
  event: string;
  payload: { paths?: string[]; position?: { x: number; y: number } } | null;
}

/** Subscribes the page to its window's drag events; they collect in `window.__drags`. */
const LISTEN_TO_DRAGS = `
  const done = arguments[arguments.length - 1];
  window.__drags = [];
  const events = ["host://drag-enter", "host://drag-over", "host://drag-drop", "host://drag-leave"];
  Promise.all(events.map((event) => window.__HOST_INTERNALS__.invoke("plugin:event|listen", {
    event,
    target: { kind: "Window", label: "main" },
    handler: window.__HOST_INTERNALS__.transformCallback((e) =>
      window.__drags.push({ event: e.event, payload: e.payload })),
  }))).then(() => done(true), (error) => done(String(error)));`;

const fileUri = (path: Buffer) =>
  "file://" +
  [...path]
    .map((byte) =>
      /[A-Za-z0-9/._-]/.test(String.fromCharCode(byte))
        ? String.fromCharCode(byte)
        : `%${byte.toString(16).toUpperCase().padStart(2, "0")}`,
    )
    .join("");

const TITLE = 'input[aria-label="App title"]';
/** The notice under the toolbar, as text; empty when there is none. */
const NOTICE = "return document.querySelector('[role=alert]')?.textContent ?? '';";

describe.skipIf(!CAN_RUN)("the program's window against the desktop", () => {
  let program: TesseryRun | undefined;
  afterEach(async () => {
    await program?.stop();
    program = undefined;
  });

  async function start(folders = new UserFolders()) {
    program = await TesseryRun.start(folders, { recordExit: true });
    await program.waitForReady();
    return program;
  }

  async function closesWithZero(run: TesseryRun) {
    await run.requestClose();
    expect(await run.exitCode(15_000)).toBe(0);
  }

  it.each([
    { what: "a file", name: Buffer.from("note.txt"), isFile: true },
    {
      what: "a file whose name is not UTF-8",
      name: Buffer.from("caf\xe9.txt", "latin1"),
      isFile: true,
    },
    { what: "a web link", name: Buffer.from(""), isFile: false },
  ])("takes $what dropped onto it, keeps the board and still closes", async ({ name, isFile }) => {
    const folders = new UserFolders();
    const dropped = Buffer.concat([Buffer.from(join(folders.root, "dropped") + "/"), name]);
    if (isFile) {
      mkdirSync(join(folders.root, "dropped"));
      writeFileSync(dropped, "dropped text\n");
    }
    const run = await start(folders);
    expect(await run.session.executeAsync(LISTEN_TO_DRAGS)).toBe(true);
    await run.session.execute("window.__beforeTheDrop = true;");

    await dropOnto(await run.windowId(), [isFile ? fileUri(dropped) : "https://example.com/"]);
    const drags = await waitFor(
      "the page's drop event",
      async () => {
        const seen = await run.session.execute<WindowEvent[]>("return window.__drags;");
        return seen.some((e) => e.event === "host://drag-drop") && seen;
      },
      10_000,
      50,
    );

    // The page is still the board, never navigated away or reloaded.
    expect(await run.session.execute("return location.href")).toMatch(/^tessery:\/\/localhost\//);
    expect(await run.session.execute("return window.__beforeTheDrop === true")).toBe(true);
    expect(await run.session.execute("return !!document.querySelector('#root > *')")).toBe(true);

    // One drag, told in order: it enters, moves and is dropped, with no leave before the drop.
    const names = drags.map((e) => e.event);
    expect(names[0]).toBe("host://drag-enter");
    expect(names.at(-1)).toBe("host://drag-drop");
    expect(names.slice(1, -1).every((n) => n === "host://drag-over")).toBe(true);
    const expected = isFile ? [dropped.toString("utf8")] : [];
    expect(drags[0].payload?.paths).toEqual(expected);
    expect(drags.at(-1)!.payload?.paths).toEqual(expected);
    expect(drags.at(-1)!.payload?.position).toEqual({
      x: expect.any(Number),
      y: expect.any(Number),
    });

    expect(run.running).toBe(true);
    await closesWithZero(run);
  });

  // The driver's session ends with the web process, so what follows the crash is seen from
  // outside: the page, loaded again, reads the board file and saves it half a second later.
  it.each([
    { when: "once the board is back", waitForBoard: true },
    { when: "while the page is gone", waitForBoard: false },
  ])("comes back after its web process is killed and closes $when", async ({ waitForBoard }) => {
    const folders = new UserFolders();
    mkdirSync(folders.appLocalData, { recursive: true });
    writeFileSync(folders.boardFile, JSON.stringify({ appTitle: "Kept across a crash" }));
    // The first write seen is the file as seeded; the second, the save after the first load.
    const file = new FileWatch(folders.boardFile);
    try {
      const run = await start(folders);
      await file.waitForWrites(2);
      const web = webProcessOf(run.pid);
      expect(web).toBeDefined();
      const killedAt = Date.now();
      const writesBefore = file.writes.length;
      process.kill(web!, "SIGKILL");
      if (waitForBoard) {
        const again = await file.waitForWrites(writesBefore + 1, 10_000);
        expect(again.at - killedAt).toBeLessThan(10_000);
        expect(JSON.parse(again.text)).toMatchObject({ appTitle: "Kept across a crash" });
        expect(webProcessOf(run.pid)).not.toBe(web);
      }
      await closesWithZero(run);
    } finally {
      file.stop();
    }
  });

  // The page kept the window on a close (its save failed on a full disk), and the save went
  // through once there was room again: the close is over, and a web process that ends later is
  // started again like any other.
  it.skipIf(!CAN_MOUNT)(
    "comes back after its web process is killed once a close the page kept open is over",
    async () => {
      const folders = new UserFolders();
      const board = { appTitle: "Full", items: [], theme: "light", rowScale: 1 };
      const { launcher, filler } = fullDiskLauncher(folders, JSON.stringify(board));
      program = await TesseryRun.start(folders, { launcher });
      const run = program;
      await run.waitForReady();
      const { session } = run;
      await (await session.find('button[title="Edit rows"]')).click();
      // More than the pages freed by the board file can take.
      await fillTitle(session, "Full " + "x".repeat(20000));
      await waitFor("the notice", async () =>
        /could not be written/.test(await session.execute<string>(NOTICE)),
      );
      await run.requestClose();
      await waitFor("the notice of the kept window", async () =>
        /closing it again discards/.test(await session.execute<string>(NOTICE)),
      );

      // Room again, and an edit that is saved.
      const inside = (path: string) => `/proc/${run.pid}/root${path}`;
      rmSync(inside(filler));
      await (await session.find(TITLE)).type("!");
      await waitFor("the edit in the board file", () => {
        const file = inside(folders.boardFile);
        return existsSync(file) && readFileSync(file, "utf8").includes("x!");
      });

      const web = webProcessOf(run.pid);
      expect(web).toBeDefined();
      process.kill(web!, "SIGKILL");
      await waitFor("a new web process", () => {
        const next = webProcessOf(run.pid);
        return (next !== undefined && next !== web) || !run.running;
      });
      await sleep(1_000);
      expect(run.running).toBe(true);
      await run.windowId(1_000);
    },
  );

  it("stays on its page when a script or a link would leave it, and reloads in place", async () => {
    const folders = new UserFolders();
    const run = await start(folders);
    await run.session.execute("window.__marker = true;");
    for (const leave of [
      "location.href = 'https://example.com/';",
      "const a = document.createElement('a'); a.href = 'file:///etc/hostname';" +
        "document.body.append(a); a.click(); a.remove();",
      "location.assign('data:text/html,<p>elsewhere</p>');",
    ]) {
      await run.session.execute(leave);
      await sleep(500);
      expect(await run.session.execute("return location.href")).toMatch(/^tessery:\/\/localhost\//);
      expect(await run.session.execute("return window.__marker === true")).toBe(true);
    }

    // The page's own reload stays possible, and the new document's close listener holds the
    // window until the page has saved: one more write of the board file after the close request.
    const file = new FileWatch(folders.boardFile);
    try {
      const reloadedAt = Date.now();
      await run.session.execute("location.reload();");
      await waitFor("the reloaded page", () =>
        run.session.execute<boolean>(
          "return window.__marker !== true && !!document.querySelector('#root > *');",
        ),
      );
      await run.waitForCloseListener();
      // The save half a second after the new document's load.
      const loaded = await waitFor("the save after the reload", () =>
        file.writes.find((write) => write.at > reloadedAt),
      );
      await sleep(300);
      const before = file.writes.length;
      await closesWithZero(run);
      expect(file.writes.length).toBeGreaterThan(before);
      expect(file.writes.at(-1)!.text).toBe(loaded.text);
    } finally {
      file.stop();
    }
  });

  it("keeps the program's name on its main thread and names only its own threads", async () => {
    const run = await start();
    expect(readFileSync(`/proc/${run.pid}/comm`, "utf8")).toBe("tessery\n");
    const threads = readdirSync(`/proc/${run.pid}/task`).map((task) =>
      readFileSync(`/proc/${run.pid}/task/${task}/comm`, "utf8").trim(),
    );
    expect(threads).not.toContain("main");
    // The page's files are served by the workers, so the pool exists by now.
    expect(threads).toContain("tessery-worker");
    await closesWithZero(run);
  });
});
