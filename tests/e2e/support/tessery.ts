// Starts the real program under WebKitWebDriver, isolated in XDG folders of its own, and acts on
// its window as the desktop does (a close request as from the title bar's close button).
import { execFile, execFileSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { Session, WebDriver, waitFor } from "./webdriver";

const run = promisify(execFile);

export const TESSERY_BINARY = process.env.TESSERY_BINARY ?? "";
/** The program and the driver exist, so the end-to-end tests can run. */
export const CAN_RUN = TESSERY_BINARY !== "" && existsSync(TESSERY_BINARY);

export const IDENTIFIER = "com.orvik.velmora";

/** The XDG folders of one user; a restart reuses them. */
export class UserFolders {
  readonly root: string;
  constructor(root?: string) {
    this.root = root ?? mkdtempSync(join(process.env.TESSERY_TEST_ROOT ?? tmpdir(), "e2e-"));
    for (const name of ["data", "config", "cache", "state", "home"]) {
      mkdirSync(join(this.root, name), { recursive: true });
    }
    mkdirSync(join(this.root, "runtime"), { recursive: true, mode: 0o700 });
  }

  /** The application's local-data folder, which holds the board file. */
  get appLocalData(): string {
    return join(this.root, "data", IDENTIFIER);
  }

  get boardFile(): string {
    return join(this.appLocalData, "app-data.json");
  }

  env(): NodeJS.ProcessEnv {
    return {
      ...process.env,
      TESSERY_AUTOMATION: "1",
      HOME: join(this.root, "home"),
      XDG_DATA_HOME: join(this.root, "data"),
      XDG_CONFIG_HOME: join(this.root, "config"),
      XDG_CACHE_HOME: join(this.root, "cache"),
      XDG_STATE_HOME: join(this.root, "state"),
      XDG_RUNTIME_DIR: join(this.root, "runtime"),
      // No accessibility bus on the test display: without this GTK waits for one at start.
      NO_AT_BRIDGE: "1",
    };
  }
}

export function children(pid: number): number[] {
  const found: number[] = [];
  try {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      const text = readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").trim();
      if (text) found.push(...text.split(/\s+/).map(Number));
    }
  } catch {
    // The process is gone.
  }
  return found;
}

/** The process below `ancestor` that runs `binary`. */
function findProgram(ancestor: number, binary: string): number | undefined {
  const queue = children(ancestor);
  while (queue.length > 0) {
    const pid = queue.shift()!;
    try {
      if (readlinkSync(`/proc/${pid}/exe`) === binary) return pid;
    } catch {
      // Gone, or not ours to read.
    }
    queue.push(...children(pid));
  }
  return undefined;
}

function isRunning(pid: number): boolean {
  try {
    // A zombie has ended; only its parent has not collected it yet.
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}

let closeHelper: Promise<string> | undefined;

/** Builds the close-request helper once per test run. */
function closeWindowHelper(): Promise<string> {
  closeHelper ??= (async () => {
    const source = join(import.meta.dirname, "close-window.c");
    const folder = mkdtempSync(join(tmpdir(), "tessery-close-window-"));
    const output = join(folder, "close-window");
    await run("cc", ["-O1", "-o", output, source, "-lX11"], { timeout: 60_000 });
    return output;
  })();
  return closeHelper;
}

export function hasProgram(name: string): boolean {
  try {
    execFileSync("sh", ["-c", `command -v ${name}`], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

export const IS_ROOT = process.getuid?.() === 0;

/** Tests may mount file systems of their own (root, with unshare and mount). */
export const CAN_MOUNT = IS_ROOT && hasProgram("unshare") && hasProgram("mount");

/** `text` as one word of a shell command. */
export const shellQuote = (text: string) => `'${text.replaceAll("'", "'\\''")}'`;

/**
 * A launcher that runs the program in a mount namespace of its own, over a small tmpfs at the
 * user's data folder that holds the board file `seed` and is then filled up; the tmpfs goes with
 * the namespace. Needs root. `filler` is the file that fills the disk, as the program sees it
 * (from outside, below `/proc/<pid>/root`).
 */
export function fullDiskLauncher(
  folders: UserFolders,
  seed: string,
): { launcher: string; filler: string } {
  const seedFile = join(folders.root, "seed.json");
  writeFileSync(seedFile, seed);
  const launcher = join(folders.root, "tessery-on-a-full-disk");
  const data = join(folders.root, "data");
  const filler = join(data, "filler");
  const inside = [
    `mount -t tmpfs -o size=64k tmpfs ${shellQuote(data)}`,
    `mkdir -p ${shellQuote(folders.appLocalData)}`,
    `cp ${shellQuote(seedFile)} ${shellQuote(folders.boardFile)}`,
    `dd if=/dev/zero of=${shellQuote(filler)} bs=4096 2>/dev/null || true`,
    `exec ${shellQuote(TESSERY_BINARY)} "$@"`,
  ].join(" && ");
  writeFileSync(
    launcher,
    `#!/bin/sh\nexec unshare -m --propagation private sh -c ${shellQuote(inside)} tessery "$@"\n`,
    { mode: 0o755 },
  );
  return { launcher, filler };
}

/**
 * Sets the board's title to `text` at once, as one input of the field (edit mode on), and then
 * runs the script `then` in the same turn of the page, before anything else can come between.
 */
export async function fillTitle(session: Session, text: string, then = ""): Promise<void> {
  await session.execute(
    "const field = document.querySelector('input[aria-label=\"App title\"]');" +
      "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')" +
      ".set.call(field, arguments[0]);" +
      "field.dispatchEvent(new Event('input', { bubbles: true }));" +
      then,
    text,
  );
}

/** One run of the program, from its start under the driver to its end. */
export class TesseryRun {
  private constructor(
    readonly folders: UserFolders,
    readonly driver: WebDriver,
    readonly session: Session,
    readonly pid: number,
    /** The wall-clock time at which the session request was sent. */
    readonly startedAt: number,
  ) {}

  /**
   * Starts the program under the driver. With `recordExit`, it runs below a small shell that
   * writes its exit code to a file, read by `exitCode()`. With `launcher`, the driver starts that
   * program in its place, which is to end by running the program with the arguments it was given.
   */
  static async start(
    folders = new UserFolders(),
    { recordExit = false, launcher = "" } = {},
  ): Promise<TesseryRun> {
    const driver = await WebDriver.start(folders.env());
    const startedAt = Date.now();
    let binary = launcher || TESSERY_BINARY;
    if (recordExit) {
      binary = join(folders.root, "tessery-recording-exit");
      writeFileSync(
        binary,
        `#!/bin/sh\n${shellQuote(TESSERY_BINARY)} "$@"\necho $? > ${shellQuote(join(folders.root, "exit-code"))}\n`,
        { mode: 0o755 },
      );
    }
    let session: Session;
    try {
      session = await driver.newSession(binary);
    } catch (error) {
      const log = driver.log();
      await driver.stop();
      throw new Error(`${(error as Error).message}${log ? `\nWebKitWebDriver: ${log}` : ""}`);
    }
    const pid = findProgram(driver.pid, TESSERY_BINARY);
    if (pid === undefined) {
      await session.delete();
      await driver.stop();
      throw new Error("the program started by the driver was not found");
    }
    return new TesseryRun(folders, driver, session, pid, startedAt);
  }

  get running(): boolean {
    return isRunning(this.pid);
  }

  /** The X windows of this program titled exactly "Tessery" and shown on the screen. */
  private async shownWindows(): Promise<string[]> {
    let ids: string[];
    try {
      const { stdout } = await run(
        "xdotool",
        ["search", "--all", "--onlyvisible", "--pid", String(this.pid), "--name", "^Tessery$"],
        { timeout: 5000 },
      );
      ids = stdout.trim().split("\n").filter(Boolean);
    } catch {
      // xdotool fails when it finds no window.
      return [];
    }
    // The name test of xdotool ignores case, and GTK keeps a hidden window named after the
    // program itself.
    const named: string[] = [];
    for (const id of ids) {
      const { stdout } = await run("xdotool", ["getwindowname", id], { timeout: 5000 });
      if (stdout.trim() === "Tessery") named.push(id);
    }
    return named;
  }

  /** The X window of the program's window `main`. */
  async windowId(timeoutMs = 10_000): Promise<string> {
    return waitFor(
      "the program's window",
      async () => (await this.shownWindows())[0],
      timeoutMs,
      100,
    );
  }

  /** Waits until the program's window is gone. */
  async waitForWindowGone(timeoutMs = 10_000): Promise<void> {
    await waitFor(
      "the program's window to go",
      async () => !this.running || (await this.shownWindows()).length === 0,
      timeoutMs,
      20,
    );
  }

  /** Asks the window to close, as the title bar's close button does. */
  async requestClose(): Promise<void> {
    const [helper, window] = await Promise.all([closeWindowHelper(), this.windowId()]);
    await run(helper, [window], { timeout: 5000 });
  }

  /** Waits for the program to end by itself. */
  async waitForExit(timeoutMs = 10_000): Promise<void> {
    await waitFor("the program to end", () => !this.running, timeoutMs, 20);
  }

  /** The exit code of a run started with `recordExit`, once it has ended. */
  async exitCode(timeoutMs = 10_000): Promise<number> {
    const file = join(this.folders.root, "exit-code");
    const text = await waitFor(
      "the program's exit code",
      () => (existsSync(file) ? readFileSync(file, "utf8").trim() || undefined : undefined),
      timeoutMs,
      20,
    );
    return Number(text);
  }

  /** Waits until the board page has rendered. */
  async waitForBoard(timeoutMs = 15_000): Promise<void> {
    await waitFor(
      "the board page",
      () => this.session.execute<boolean>("return !!document.querySelector('#root > *');"),
      timeoutMs,
      50,
    );
  }

  /** Waits until the page listens to its window's close requests. */
  async waitForCloseListener(timeoutMs = 10_000): Promise<void> {
    await waitFor(
      "the page's close-requested listener",
      () =>
        this.session.execute<boolean>(
          "const t = window.__internal_unstable_listeners_object_id__;" +
            "return !!t && !!t['host://close-requested'] && " +
            "Object.getOwnPropertyNames(t['host://close-requested']).length > 0;",
        ),
      timeoutMs,
      20,
    );
  }

  /** Waits until the board has rendered and its page listens to the window's close requests. */
  async waitForReady(): Promise<void> {
    await this.waitForBoard();
    await this.waitForCloseListener();
  }

  /** Ends everything this run started, whatever state it is in. Never throws. */
  async stop(): Promise<void> {
    if (this.running) await this.session.delete();
    if (this.running) {
      try {
        process.kill(this.pid, "SIGKILL");
      } catch {
        // Already gone.
      }
    }
    await this.driver.stop();
  }
}

/** Every write of a file that polling sees: the time it was seen and the text. */
export class FileWatch {
  readonly writes: Array<{ at: number; mtimeMs: number; text: string }> = [];
  private last = "";
  private timer: NodeJS.Timeout;

  constructor(readonly path: string) {
    this.sample();
    this.timer = setInterval(() => this.sample(), 5);
  }

  private sample() {
    try {
      const stat = statSync(this.path, { bigint: true });
      // An empty file is a write caught between emptying the file and filling it.
      if (stat.size === 0n) return;
      const key = `${stat.mtimeNs}:${stat.size}:${stat.ino}`;
      if (key === this.last) return;
      this.last = key;
      this.writes.push({
        at: Date.now(),
        mtimeMs: Number(stat.mtimeNs / 1_000_000n),
        text: readFileSync(this.path, "utf8"),
      });
    } catch {
      // Not there (yet).
    }
  }

  /** Waits until `count` writes have been seen. */
  async waitForWrites(count: number, timeoutMs = 10_000) {
    await waitFor(
      `${count} write(s) of ${this.path}`,
      () => this.writes.length >= count,
      timeoutMs,
    );
    return this.writes[count - 1];
  }

  stop() {
    clearInterval(this.timer);
  }
}
