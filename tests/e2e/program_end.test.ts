// How the program ends when something around it goes wrong: a signal from the desktop, a page that
// hangs, a web process that keeps dying. The driver's session ends with the web process, so the
// outcome is judged from outside: the process, its exit code, its window and the board file.
import { type ChildProcess, execFile, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { afterEach, describe, expect, it } from "vitest";
import { webProcessOf } from "./support/desktop";
import {
  CAN_RUN,
  FileWatch,
  TESSERY_BINARY,
  TesseryRun,
  UserFolders,
  fillTitle,
} from "./support/tessery";
import { sleep, waitFor } from "./support/webdriver";
import { group, titledRow } from "../../page/src/test/boards";
import type { BoardItem } from "../../page/src/model";

const execute = promisify(execFile);
const TITLE = 'input[aria-label="App title"]';

// The scale board: 8,000 rows in 200 groups of 40, where an added row keeps the page at work for
// a while before it is drawn and saved.
const SCALE_GROUPS = 200;
const SCALE_PER_GROUP = 40;

function scaleBoard(): string {
  let n = 0;
  const items = Array.from({ length: SCALE_GROUPS }, (_, g) =>
    group(
      `g${g + 1}`,
      Array.from({ length: SCALE_PER_GROUP }, () => titledRow(`r${++n}`, { text: "Some text" })),
    ),
  );
  return JSON.stringify({ appTitle: "Scale", items, theme: "light", rowScale: 1 });
}

function savedRows(text: string): number {
  const count = (items: BoardItem[]): number =>
    items.reduce((sum, item) => sum + (item.kind === "row" ? 1 : count(item.group.children)), 0);
  return count((JSON.parse(text) as { items: BoardItem[] }).items);
}

describe.skipIf(!CAN_RUN)("the end of the program", () => {
  let program: TesseryRun | undefined;
  const stopped: number[] = [];
  afterEach(async () => {
    // A web process left stopped would outlive the test.
    for (const pid of stopped.splice(0)) {
      for (const signal of ["SIGCONT", "SIGKILL"] as const) {
        try {
          process.kill(pid, signal);
        } catch {
          // Gone already.
        }
      }
    }
    await program?.stop();
    program = undefined;
  });

  async function start(folders = new UserFolders()) {
    program = await TesseryRun.start(folders, { recordExit: true });
    await program.waitForReady();
    return program;
  }

  async function stopWebProcess(run: TesseryRun) {
    const web = webProcessOf(run.pid);
    expect(web).toBeDefined();
    stopped.push(web!);
    process.kill(web!, "SIGSTOP");
  }

  const signalsTogether: Array<{ what: string; send: (pid: number) => Promise<void> }> = [
    ...(["SIGTERM", "SIGINT", "SIGHUP"] as const).map((signal) => ({
      what: signal,
      send: async (pid: number) => void process.kill(pid, signal),
    })),
    {
      what: "SIGTERM with SIGHUP",
      send: async (pid) => {
        process.kill(pid, "SIGTERM");
        process.kill(pid, "SIGHUP");
      },
    },
    {
      what: "a burst of twenty SIGTERMs",
      send: async (pid) => {
        for (let i = 0; i < 20; i++) process.kill(pid, "SIGTERM");
      },
    },
    {
      what: "a second SIGTERM 5 ms after the first",
      send: async (pid) => {
        process.kill(pid, "SIGTERM");
        await sleep(5);
        process.kill(pid, "SIGTERM");
      },
    },
    {
      // As Ctrl+C in a terminal: the engine's processes get it too.
      what: "SIGINT to the process group",
      send: async (pid) => void process.kill(-pid, "SIGINT"),
    },
  ];
  it.each(signalsTogether)(
    "takes $what as one close request: the edit of a moment ago is saved and the exit code is 0",
    async ({ send }) => {
      const folders = new UserFolders();
      program = await TesseryRun.start(folders, { recordExit: true, ownProcessGroup: true });
      const run = program;
      await run.waitForReady();
      await (await run.session.find('button[title="Edit rows"]')).click();
      await (await run.session.find(TITLE)).type("Q");
      await sleep(100);
      await send(run.pid);
      expect(await run.exitCode(10_000)).toBe(0);
      expect(JSON.parse(readFileSync(folders.boardFile, "utf8")).appTitle).toContain("Q");
    },
  );

  // A stopped web process uses no processor: it hangs, it is not busy, and gets the short
  // deadline of a page that does not answer.
  it("ends a few seconds after one close request while its page hangs", async () => {
    const run = await start();
    await stopWebProcess(run);
    const asked = Date.now();
    await run.requestClose();
    await run.waitForExit(8_000);
    expect(Date.now() - asked).toBeLessThan(8_000);
    expect(await run.exitCode()).toBe(0);
  });

  // An edit, and then a script that keeps the page at work for six seconds, longer than both the
  // deadline of a page that does not answer and the bound after a signal; the close comes while it
  // runs. The page saves once it is free.
  it.each([
    { end: "a close request", send: (run: TesseryRun) => run.requestClose() },
    {
      end: "SIGTERM",
      send: async (run: TesseryRun) => {
        process.kill(run.pid, "SIGTERM");
      },
    },
  ])("waits out a page at work when $end comes, and keeps its edit", async ({ send }) => {
    const folders = new UserFolders();
    const run = await start(folders);
    await (await run.session.find('button[title="Edit rows"]')).click();
    await fillTitle(
      run.session,
      "Busy",
      "setTimeout(() => { const end = performance.now() + 6000; while (performance.now() < end); });",
    );
    const asked = Date.now();
    await send(run);
    expect(await run.exitCode(30_000)).toBe(0);
    expect(Date.now() - asked).toBeGreaterThan(5_000);
    expect(JSON.parse(readFileSync(folders.boardFile, "utf8")).appTitle).toBe("Busy");
  });

  // The page is busy drawing the added row when the close comes, and answers only once it is done;
  // it must be waited for, not taken for hung.
  it.each([
    { end: "a close request", after: 500 },
    { end: "a close request", after: 3_000 },
    { end: "SIGTERM", after: 500 },
    { end: "SIGTERM", after: 3_000 },
  ])("keeps a row added on the scale board, with $end $after ms later", async ({ end, after }) => {
    const folders = new UserFolders();
    mkdirSync(folders.appLocalData, { recursive: true });
    writeFileSync(folders.boardFile, scaleBoard());
    const run = await start(folders);
    const rows = SCALE_GROUPS * SCALE_PER_GROUP;
    await waitFor(
      "every row drawn",
      async () =>
        (await run.session.execute<number>(
          "return document.querySelectorAll('.row-item').length",
        )) === rows,
      60_000,
    );
    await (await run.session.find('button[title="Add"]')).click();
    // The driver's click returns once the page has taken it: the row is on the board, and the
    // page is still drawing it.
    await (await run.session.find('button[aria-label="Add row with title and text"]')).click();
    await sleep(after);
    if (end === "SIGTERM") process.kill(run.pid, "SIGTERM");
    else await run.requestClose();
    expect(await run.exitCode(60_000)).toBe(0);
    expect(savedRows(readFileSync(folders.boardFile, "utf8"))).toBe(rows + 1);
  });

  it("ends with 0 a few seconds after a signal while an answering page keeps its window", async () => {
    const run = await start();
    // The page saves but its request to destroy the window never reaches the host.
    await run.session.execute(`
      const send = window.fetch;
      window.fetch = (url, init) =>
        String(url).includes("destroy") ? new Promise(() => {}) : send(url, init);`);
    const asked = Date.now();
    process.kill(run.pid, "SIGTERM");
    await sleep(3_000);
    expect(run.running).toBe(true);
    await run.waitForExit(8_000);
    expect(Date.now() - asked).toBeLessThan(9_000);
    expect(await run.exitCode()).toBe(0);
  });

  it("a second signal a while after the first ends it at once while the page keeps the window", async () => {
    const run = await start();
    // The page answers and saves, but its request to destroy the window never reaches the host.
    await run.session.execute(`
      const send = window.fetch;
      window.fetch = (url, init) =>
        String(url).includes("destroy") ? new Promise(() => {}) : send(url, init);`);
    process.kill(run.pid, "SIGTERM");
    await sleep(3_000);
    expect(run.running).toBe(true);
    const again = Date.now();
    process.kill(run.pid, "SIGTERM");
    await run.waitForExit(8_000);
    expect(Date.now() - again).toBeLessThan(1_000);
    expect(await run.exitCode()).toBe(0);
  });

  // Each new web process is given a moment to start, long enough on a busy machine (one killed
  // before it has told the engine its process id makes the engine's launcher give up the program,
  // a fatal failure of its own). Once
  // no new one has come for a few seconds, the program has given the page up.
  it("stops loading a page whose web process keeps dying, and still closes with 0", async () => {
    const run = await start();
    const killed = new Set<number>();
    const until = Date.now() + 30_000;
    let lastKill = Date.now();
    while (Date.now() < until && run.running && Date.now() - lastKill < 5_000) {
      const web = webProcessOf(run.pid);
      if (web !== undefined && !killed.has(web)) {
        killed.add(web);
        await sleep(1_500);
        process.kill(web, "SIGKILL");
        lastKill = Date.now();
      }
      await sleep(20);
    }
    expect(run.running).toBe(true);
    expect(killed.size).toBeGreaterThanOrEqual(2);
    expect(killed.size).toBeLessThanOrEqual(5);
    // The window stays and shows its notice in place of the page.
    await run.windowId();
    await run.requestClose();
    expect(await run.exitCode(10_000)).toBe(0);
  });
});

/** The user's folders, with the program's writes to its board folder held while a file exists. */
class SlowWriteFolders extends UserFolders {
  readonly hold = join(this.root, "hold-writes");
  constructor(
    readonly preload: string,
    readonly busAddress?: string,
  ) {
    super();
  }
  env(): NodeJS.ProcessEnv {
    return {
      ...super.env(),
      ...(this.busAddress ? { DBUS_SESSION_BUS_ADDRESS: this.busAddress } : {}),
      LD_PRELOAD: this.preload,
      SLOW_WRITE_HOLD: this.hold,
      SLOW_WRITE_MATCH: this.appLocalData + "/",
    };
  }
}

/**
 * Once the board has been saved at start, holds the program's writes, types "Q" into the title and
 * asks for a close: the close then waits on the held save. Returns the board file as it was saved.
 */
async function closeWithSaveHeld(
  run: TesseryRun,
  file: FileWatch,
  folders: SlowWriteFolders,
): Promise<string> {
  await run.waitForReady();
  await file.waitForWrites(1);
  const saved = readFileSync(folders.boardFile, "utf8");
  writeFileSync(folders.hold, "");
  await (await run.session.find('button[title="Edit rows"]')).click();
  await (await run.session.find(TITLE)).type("Q");
  await run.requestClose();
  return saved;
}

async function slowWriteLibrary(): Promise<string> {
  const output = join(mkdtempSync(join(tmpdir(), "tessery-slow-write-")), "slow-write.so");
  await execute(
    "cc",
    [
      "-shared",
      "-fPIC",
      "-O1",
      "-o",
      output,
      join(import.meta.dirname, "support", "slow-write.c"),
      "-ldl",
    ],
    {
      timeout: 60_000,
    },
  );
  return output;
}

describe.skipIf(!CAN_RUN)("a close request the page keeps open", () => {
  it("is not cut short while the page answers and its save waits on the host", async () => {
    const folders = new SlowWriteFolders(await slowWriteLibrary());
    const file = new FileWatch(folders.boardFile);
    const run = await TesseryRun.start(folders, { recordExit: true });
    try {
      await closeWithSaveHeld(run, file, folders);
      // Well past the host's deadline for the page's answer.
      await sleep(4_000);
      expect(run.running).toBe(true);
      await run.windowId();

      rmSync(folders.hold);
      expect(await run.exitCode(10_000)).toBe(0);
      expect(JSON.parse(readFileSync(folders.boardFile, "utf8")).appTitle).toContain("Q");
    } finally {
      file.stop();
      await run.stop();
    }
  });

  it("says after a few seconds that the disk is not answering, and the next request closes", async () => {
    const folders = new SlowWriteFolders(await slowWriteLibrary());
    const file = new FileWatch(folders.boardFile);
    const run = await TesseryRun.start(folders, { recordExit: true });
    try {
      const before = await closeWithSaveHeld(run, file, folders);
      await waitFor(
        "the notice that the disk is not answering",
        async () =>
          /disk is not answering: closing the window again discards/.test(
            await run.session.execute<string>(
              "return document.querySelector('[role=alert]')?.textContent ?? '';",
            ),
          ),
        10_000,
      );
      expect(run.running).toBe(true);

      await run.requestClose();
      expect(await run.exitCode(10_000)).toBe(0);
      expect(readFileSync(folders.boardFile, "utf8")).toBe(before);
    } finally {
      rmSync(folders.hold, { force: true });
      file.stop();
      await run.stop();
    }
  });
});

/** The shown windows titled "Tessery" of process `pid`. */
async function windowsOf(pid: number): Promise<string[]> {
  try {
    const { stdout } = await execute(
      "xdotool",
      ["search", "--all", "--onlyvisible", "--pid", String(pid), "--name", "^Tessery$"],
      { timeout: 5000 },
    );
    return stdout.trim().split("\n").filter(Boolean);
  } catch {
    return [];
  }
}

/** A session bus of the test's own: the second start learns from it that the first is closing. */
async function startSessionBus(): Promise<{ address: string; stop: () => void }> {
  const daemon = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const address = await new Promise<string>((resolve, reject) => {
    let text = "";
    daemon.stdout!.on("data", (data: Buffer) => {
      text += data.toString();
      if (text.includes("\n")) resolve(text.split("\n")[0]);
    });
    daemon.on("error", reject);
    daemon.on("exit", () => reject(new Error("the session bus did not start")));
  });
  return { address, stop: () => void daemon.kill() };
}

describe.skipIf(!CAN_RUN)("a second start while the first closes", () => {
  it.each([
    { what: "opens the board once the first has ended", signalled: false },
    { what: "ends with 0 on SIGTERM while it waits", signalled: true },
  ])("$what", async ({ signalled }) => {
    const bus = await startSessionBus();
    const folders = new SlowWriteFolders(await slowWriteLibrary(), bus.address);
    const file = new FileWatch(folders.boardFile);
    const run = await TesseryRun.start(folders, { recordExit: true });
    let second: ChildProcess | undefined;
    try {
      await closeWithSaveHeld(run, file, folders);
      await sleep(500);
      expect(run.running).toBe(true);

      const env = { ...folders.env() };
      delete env.LD_PRELOAD;
      delete env.TESSERY_AUTOMATION;
      second = spawn(TESSERY_BINARY, [], { env, stdio: ["ignore", "ignore", "pipe"] });
      let said = "";
      second.stderr!.on("data", (data: Buffer) => (said += data.toString()));
      const shownSaid = () => `the second start said: ${said}`;
      const ended = new Promise<number | null>((resolve) => second!.on("exit", resolve));
      // It is not told that the closing window was raised, and it does not end.
      await sleep(1_500);
      expect(second.exitCode, shownSaid()).toBeNull();
      expect(said).not.toContain("brought to the front");

      if (signalled) {
        const asked = Date.now();
        second.kill("SIGTERM");
        expect(await ended).toBe(0);
        expect(Date.now() - asked).toBeLessThan(1_000);
        rmSync(folders.hold);
        expect(await run.exitCode(10_000)).toBe(0);
        return;
      }
      rmSync(folders.hold);
      expect(await run.exitCode(10_000)).toBe(0);
      expect(JSON.parse(readFileSync(folders.boardFile, "utf8")).appTitle).toContain("Q");
      const shown = await waitFor(
        "the second start's window",
        async () => ((await windowsOf(second!.pid!)).length > 0 ? true : undefined),
        30_000,
        100,
      );
      expect(shown).toBe(true);
      expect(second.exitCode).toBeNull();
      second.kill("SIGTERM");
      expect(await ended).toBe(0);
    } finally {
      if (second && second.exitCode === null && second.signalCode === null) second.kill("SIGKILL");
      file.stop();
      await run.stop();
      bus.stop();
    }
  });
});
