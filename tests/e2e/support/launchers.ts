// Launchers that run the program in a changed setting: on a small full disk of its own, or
// bound by file modes when the tests run as root.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { TESSERY_BINARY, type UserFolders } from "./tessery";
import type { Session } from "./webdriver";

export const quote = (text: string) => `'${text.replaceAll("'", "'\\''")}'`;

export function hasProgram(name: string): boolean {
  try {
    execFileSync("sh", ["-c", `command -v ${name}`], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

export const IS_ROOT = process.getuid?.() === 0;

/** A tmpfs can be mounted in a mount namespace of the program's own. */
export const CAN_MOUNT = IS_ROOT && hasProgram("unshare") && hasProgram("mount");

/** The file that fills the full disk of `fullDiskLauncher`, as the program's namespace sees it. */
export const fillerOf = (folders: UserFolders) => join(folders.root, "data", "filler");

/**
 * A launcher that runs the program in a mount namespace of its own, over a small tmpfs at its
 * data folder that holds the board file `seed` and is then filled; the tmpfs goes with the
 * namespace.
 */
export function fullDiskLauncher(folders: UserFolders, seed: string): string {
  const launcher = join(folders.root, "tessery-on-a-full-disk");
  const data = join(folders.root, "data");
  const inside = [
    `mount -t tmpfs -o size=64k tmpfs ${quote(data)}`,
    `mkdir -p ${quote(folders.appLocalData)}`,
    `cp ${quote(seed)} ${quote(folders.boardFile)}`,
    `dd if=/dev/zero of=${quote(fillerOf(folders))} bs=4096 2>/dev/null || true`,
    `exec ${quote(TESSERY_BINARY)} "$@"`,
  ].join(" && ");
  writeFileSync(
    launcher,
    `#!/bin/sh\nexec unshare -m --propagation private sh -c ${quote(inside)} tessery "$@"\n`,
    { mode: 0o755 },
  );
  return launcher;
}

/**
 * Gives the board's title field a title too long for the full disk of `fullDiskLauncher` (more
 * than the freed pages of the board file can take), as one input event.
 */
export async function typeTitleTooLongForTheDisk(session: Session, selector: string) {
  await session.execute(
    "const field = document.querySelector(arguments[0]);" +
      "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')" +
      ".set.call(field, 'Full ' + 'x'.repeat(20000));" +
      "field.dispatchEvent(new Event('input', { bubbles: true }));",
    selector,
  );
}
