import type { AppData } from "../model";
import { BOARD_FILE_NAME, serializeAppData } from "./boardFileForm";
import { ExistingFile, type BoardFileHost } from "../host";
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

/** Why a copy of the board file was made before the board is saved over it. */
export enum KeptBecause {
  /** Items were mended or left out, or the text was not all UTF-8. */
  Repaired,
  /** Nothing of it could be used: not JSON, not an object, or `items` not a list. */
  Unusable,
  /** It could not be read at start, so the board shown is not the one it holds. */
  Unread,
}

/** A copy of the board file made beside it. */
export interface KeptCopy {
  readonly name: string;
  readonly because: KeptBecause;
}

/** Where the board file stands with saving. */
export type FileState =
  | { readonly saving: Saving.Allowed; readonly kept: KeptCopy | null }
  | {
      readonly saving: Saving.Held;
      /** What went wrong, with the host's error text. */
      readonly reason: string;
      /** Why the copy that would let saving go on is needed. */
      readonly keep: KeptBecause;
    };

export type LoadOutcome = FileState & {
  /** The members of the file to apply; empty when there is no file or it could not be used. */
  readonly values: Partial<AppData>;
};

/** The host's failure as text: as a rule the host rejects with its error text itself. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

/**
 * The name of the copy kept of a damaged board file, beside it, stamped with the UTC time:
 * `app-data.corrupt-20261216T025156.123Z.json`.
 */
export function backupFileName(now: Date): string {
  const stamp = now.toISOString().replace(/[-:]/g, "");
  return `app-data.corrupt-${stamp}.json`;
}

async function keepCopy(
  host: BoardFileHost,
  bytes: Uint8Array,
  because: KeptBecause,
  now: () => Date,
): Promise<FileState> {
  const name = backupFileName(now());
  try {
    // Keep: a copy never replaces an earlier one.
    await host.writeFile(name, bytes, ExistingFile.Keep);
    return { saving: Saving.Allowed, kept: { name, because } };
  } catch (error) {
    return {
      saving: Saving.Held,
      reason: `no copy of the board file could be made (${errorText(error)})`,
      keep: because,
    };
  }
}

type Read = { bytes: Uint8Array | null } | { failed: FileState };

async function readIfThere(host: BoardFileHost): Promise<Read> {
  let there: boolean;
  try {
    there = await host.exists(BOARD_FILE_NAME);
  } catch (error) {
    const reason = `the board file could not be checked (${errorText(error)})`;
    return { failed: { saving: Saving.Held, reason, keep: KeptBecause.Unread } };
  }
  if (!there) return { bytes: null };
  try {
    return { bytes: await host.readFile(BOARD_FILE_NAME) };
  } catch (error) {
    // Without the bytes no copy can be made.
    const reason = `the board file could not be read (${errorText(error)})`;
    return { failed: { saving: Saving.Held, reason, keep: KeptBecause.Unread } };
  }
}

/**
 * Reads the board file once at start. A damaged file (not UTF-8, not JSON, not an object, `items`
 * not a list, or items that had to be mended or left out) is copied byte for byte to a backup
 * beside it before this resolves, so that no later save can be the only place its content was.
 * Never rejects.
 */
export async function loadAppData(
  host: BoardFileHost,
  now: () => Date = () => new Date(),
): Promise<LoadOutcome> {
  const read = await readIfThere(host);
  if ("failed" in read) return { values: {}, ...read.failed };
  const { bytes } = read;
  if (bytes === null) return { values: {}, saving: Saving.Allowed, kept: null };
  const content = readAppData(decodeBoardFile(bytes));
  // Bytes that are not UTF-8 come out of decoding as U+FFFD, and a save would write that in their
  // place: keep a copy of those too.
  const damaged = content.damage !== null || !isValidUtf8(bytes);
  if (!damaged) return { values: content.values, saving: Saving.Allowed, kept: null };
  const because =
    content.damage === null || content.damage === "repaired items"
      ? KeptBecause.Repaired
      : KeptBecause.Unusable;
  return { values: content.values, ...(await keepCopy(host, bytes, because, now)) };
}

/**
 * Tries again what held saving: whatever the board file now holds was not taken into the board
 * whole (it could not be read, or its copy could not be made), so it is copied beside it before
 * saving may write over it; `because` is why, as the held state gave it. No file means nothing to
 * keep. Never rejects.
 */
export async function secureBoardFile(
  host: BoardFileHost,
  because: KeptBecause,
  now: () => Date = () => new Date(),
): Promise<FileState> {
  const read = await readIfThere(host);
  if ("failed" in read) return read.failed;
  if (read.bytes === null) return { saving: Saving.Allowed, kept: null };
  return keepCopy(host, read.bytes, because, now);
}

const encoder = new TextEncoder();

/**
 * Creates the folder, then writes the board that `latest` gives at that moment (so a change made
 * while the folder was being created is included). Resolves with null once written, or with what
 * kept the board from being written and the host's error text; never rejects.
 */
export async function saveNow(host: BoardFileHost, latest: () => AppData): Promise<string | null> {
  // The write is tried even when the folder could not be made: the folder may exist already.
  await host.createDataFolder().catch(() => {});
  const bytes = encoder.encode(serializeAppData(latest()));
  try {
    await host.writeFile(BOARD_FILE_NAME, bytes, ExistingFile.Replace);
    return null;
  } catch (error) {
    return `the board file could not be written (${errorText(error)})`;
  }
}
