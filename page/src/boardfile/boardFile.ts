import type { AppData } from "../model";
import { BOARD_FILE_NAME, serializeAppData } from "./boardFileForm";
import { ExistingFile, type BoardFileHost } from "./boardFileHost";
import { decodeBoardFile, isValidUtf8, readAppData } from "./readBoardFile";

/** Whether saves may write the board file. */
export enum Saving {
  Allowed,
  /**
   * The board file exists but could not be read, or was damaged and no copy of it could be made:
   * writing the board would replace something of the user's that is kept nowhere else.
   */
  Held,
}

export interface LoadOutcome {
  /** The members of the file to apply; empty when there is no file or it could not be used. */
  readonly values: Partial<AppData>;
  readonly saving: Saving;
}

/**
 * The name of the copy kept of a damaged board file, beside it, stamped with the UTC time:
 * `app-data.corrupt-20261216T025156.123Z.json`.
 */
export function backupFileName(now: Date): string {
  const stamp = now.toISOString().replace(/[-:]/g, "");
  return `app-data.corrupt-${stamp}.json`;
}

/**
 * Reads the board file once at start. A damaged file (not UTF-8, not JSON, not an object, `items`
 * not a list, or items the board cannot show) is copied byte for byte to a backup beside it before this
 * resolves, so that no later save can be the only place its content was. Never rejects.
 */
export async function loadAppData(
  host: BoardFileHost,
  now: () => Date = () => new Date(),
): Promise<LoadOutcome> {
  let bytes: Uint8Array;
  try {
    if (!(await host.exists(BOARD_FILE_NAME))) return { values: {}, saving: Saving.Allowed };
    bytes = await host.readFile(BOARD_FILE_NAME);
  } catch {
    // Without an answer we cannot tell what is on disk, and without the bytes no copy can be made.
    return { values: {}, saving: Saving.Held };
  }
  const content = readAppData(decodeBoardFile(bytes));
  // Bytes that are not UTF-8 come out of decoding as U+FFFD, and a save would write that in their
  // place: keep a copy of those too.
  const damaged = content.damage !== null || !isValidUtf8(bytes);
  if (!damaged) return { values: content.values, saving: Saving.Allowed };
  try {
    // Keep: a copy never replaces an earlier one.
    await host.writeFile(backupFileName(now()), bytes, ExistingFile.Keep);
    return { values: content.values, saving: Saving.Allowed };
  } catch {
    return { values: content.values, saving: Saving.Held };
  }
}

const encoder = new TextEncoder();

/**
 * Creates the folder, then writes the board that `latest` gives at that moment (so a change made
 * while the folder was being created is included). Failures are dropped; never rejects.
 */
export async function saveNow(host: BoardFileHost, latest: () => AppData): Promise<void> {
  // The write is tried even when the folder could not be made: the folder may exist already.
  await host.createDataFolder().catch(() => {});
  const bytes = encoder.encode(serializeAppData(latest()));
  await host.writeFile(BOARD_FILE_NAME, bytes, ExistingFile.Replace).catch(() => {});
}
