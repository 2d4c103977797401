// Acting on the program from outside, as other programs on the desktop do: a drag from another
// program's window, and a look at the program's processes.
import { execFile, spawn } from "node:child_process";
import { mkdtempSync, readlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { promisify } from "node:util";
import { children } from "./tessery";
import { sleep, waitFor } from "./webdriver";

const run = promisify(execFile);

let dragHelper: Promise<string> | undefined;

/** Builds the drag-source helper once per test run. */
function dragSourceHelper(): Promise<string> {
  dragHelper ??= (async () => {
    const source = join(import.meta.dirname, "drag-source.c");
    const output = join(mkdtempSync(join(tmpdir(), "tessery-drag-source-")), "drag-source");
    const { stdout } = await run("pkg-config", ["--cflags", "--libs", "gtk+-3.0"]);
    await run("cc", ["-O1", "-o", output, source, ...stdout.trim().split(/\s+/)], {
      timeout: 60_000,
    });
    return output;
  })();
  return dragHelper;
}

async function geometry(window: string) {
  const { stdout } = await run("xdotool", ["getwindowgeometry", "--shell", window], {
    timeout: 5000,
  });
  const value = (key: string) => Number(new RegExp(`^${key}=(\\d+)$`, "m").exec(stdout)![1]);
  return { x: value("X"), y: value("Y"), width: value("WIDTH"), height: value("HEIGHT") };
}

const SOURCE_AT = { x: 1100, y: 100 };

/**
 * Drags `uris` from a window of another program and drops them in the middle of `window`, with
 * the pointer moved through XTest as a user's hand would move it.
 */
export async function dropOnto(window: string, uris: string[]): Promise<void> {
  const helper = await dragSourceHelper();
  const source = spawn(helper, [String(SOURCE_AT.x), String(SOURCE_AT.y), ...uris], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  const ended = new Promise<void>((resolve) => source.once("exit", () => resolve()));
  try {
    let output = "";
    source.stdout.on("data", (chunk) => (output += String(chunk)));
    await waitFor("the drag source's window", () => output.includes("ready"), 10_000, 20);
    const target = await geometry(window);
    const to = { x: target.x + target.width / 2, y: target.y + target.height / 2 };
    const from = { x: SOURCE_AT.x + 60, y: SOURCE_AT.y + 60 };
    const move = (x: number, y: number) =>
      run("xdotool", ["mousemove", String(Math.round(x)), String(Math.round(y))], {
        timeout: 5000,
      });
    await move(from.x, from.y);
    await sleep(100);
    await run("xdotool", ["mousedown", "1"], { timeout: 5000 });
    const steps = 20;
    for (let i = 1; i <= steps; i++) {
      await move(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
      await sleep(30);
    }
    // A few motions over the target, as a hand that settles before letting go.
    for (const dx of [4, 8, 4]) {
      await move(to.x + dx, to.y);
      await sleep(50);
    }
    await run("xdotool", ["mouseup", "1"], { timeout: 5000 });
    await Promise.race([
      ended,
      sleep(10_000).then(() => {
        throw new Error("the drag did not end");
      }),
    ]);
  } finally {
    source.kill();
  }
}

/** The browser engine's web process below the program's process. */
export function webProcessOf(pid: number): number | undefined {
  const queue = children(pid);
  while (queue.length > 0) {
    const child = queue.shift()!;
    try {
      if (basename(readlinkSync(`/proc/${child}/exe`)) === "WebKitWebProcess") return child;
    } catch {
      // Gone, or not ours to read.
    }
    queue.push(...children(child));
  }
  return undefined;
}
