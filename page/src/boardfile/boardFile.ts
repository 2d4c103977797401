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

/** Why a copy of the board file was made before the board is saved over it, or is still needed. */
export enum KeptBecause {
  /**
   * Items were mended, lifted or left out, a member was skipped or is not one the page keeps, or
   * the text was not all UTF-8.
   */
  Repaired,
  /** Nothing of it could be used: not JSON, not an object, or `items` not a list. */
  Unusable,
  /**
   * It could not be read at start, so the board shown is not the one it holds. Only ever why
   * saving is held: once it reads, it is taken into the board as at a load, with no copy unless
   * it needs one for the reasons above.
   */
  Unread,
}

/** Why a copy made of the board file was made. */
export type CopyReason = KeptBecause.Repaired | KeptBecause.Unusable;

/** A copy of the board file made beside it. */
export interface KeptCopy {
  readonly name: string;
  readonly because: CopyReason;
}

export interface SavingAllowed {
  readonly saving: Saving.Allowed;
  readonly kept: KeptCopy | null;
}

export interface SavingHeld {
  readonly saving: Saving.Held;
  /** What went wrong, with the host's error text. */
  readonly reason: string;
  /** Why saving waits: the file was not read, or the copy of it that it needs was not made. */
  readonly keep: KeptBecause;
}

/** Where the board file stands with saving. */
export type FileState = SavingAllowed | SavingHeld;

export type LoadOutcome = FileState & {
  /** The members of the file to apply; empty when there is no file or it could not be used. */
  readonly values: Partial<AppData>;
};

const encoder = new TextEncoder();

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

let lastMoment = -Infinity;

/**
 * The time now, yet always later than the moment this gave before, so that two files beside the
 * board file made within one millisecond still get names of their own.
 */
function nextMoment(): Date {
  lastMoment = Math.max(Date.now(), lastMoment + 1);
  return new Date(lastMoment);
}

function stamp(now: Date): string {
  return now.toISOString().replace(/[-:]/g, "");
}

/**
 * The name of the copy kept of a damaged board file, beside it, stamped with the UTC time:
 * `app-data.corrupt-20261216T025156.123Z.json`.
 */
export function backupFileName(now: Date): string {
  return `app-data.corrupt-${stamp(now)}.json`;
}

/**
 * The name of the file that keeps, beside the board file, a board the user changed while the
 * board file could not be read: `app-data.unsaved-20261216T025156.123Z.json`.
 */
export function unsavedFileName(now: Date): string {
  return `app-data.unsaved-${stamp(now)}.json`;
}

async function keepCopy(
  host: BoardFileHost,
  bytes: Uint8Array,
  because: CopyReason,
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

type Read = { bytes: Uint8Array | null } | { failed: string };

async function readIfThere(host: BoardFileHost): Promise<Read> {
  let there: boolean;
  try {
    there = await host.exists(BOARD_FILE_NAME);
  } catch (error) {
    return { failed: `the board file could not be checked (${errorText(error)})` };
  }
  if (!there) return { bytes: null };
  try {
    return { bytes: await host.readFile(BOARD_FILE_NAME) };
  } catch (error) {
    // Without the bytes no copy can be made.
    return { failed: `the board file could not be read (${errorText(error)})` };
  }
}

/** The members of the file to apply, and why a copy of it must be kept, if one must. */
function examine(bytes: Uint8Array): { values: Partial<AppData>; because: CopyReason | null } {
  let content;
  try {
    content = readAppData(decodeBoardFile(bytes));
  } catch {
    // Whatever made the reader fail, the file's content is not in the board.
    return { values: {}, because: KeptBecause.Unusable };
  }
  // Bytes that are not UTF-8 come out of decoding as U+FFFD, and a save would write that in their
  // place: keep a copy of those too.
  if (content.damage === null && isValidUtf8(bytes)) {
    return { values: content.values, because: null };
  }
  const because =
    content.damage === null || content.damage === "repaired"
      ? KeptBecause.Repaired
      : KeptBecause.Unusable;
  return { values: content.values, because };
}

/**
 * Reads the board file once at start. A damaged file (not UTF-8, not JSON, not an object, `items`
 * not a list, members skipped or not kept, or items that had to be mended, lifted or left out) is
 * copied byte for byte to a backup beside it before this resolves, so that no later save can be
 * the only place its content was. Never rejects.
 */
export async function loadAppData(
  host: BoardFileHost,
  now: () => Date = nextMoment,
): Promise<LoadOutcome> {
  const read = await readIfThere(host);
  if ("failed" in read) {
    return { values: {}, saving: Saving.Held, reason: read.failed, keep: KeptBecause.Unread };
  }
  if (read.bytes === null) return { values: {}, saving: Saving.Allowed, kept: null };
  const { values, because } = examine(read.bytes);
  if (because === null) return { values, saving: Saving.Allowed, kept: null };
  return { values, ...(await keepCopy(host, read.bytes, because, now)) };
}

/** What a new try of a held board file came to. */
export type Retry =
  | { readonly state: SavingHeld }
  | {
      readonly state: FileState;
      /**
       * The members of the board file, to be shown in place of the board in use; null when the
       * board in use is what is to be saved.
       */
      readonly values: Partial<AppData> | null;
      /** The file that keeps the board in use that `values` replace, if it held changes. */
      readonly unsaved: string | null;
    };

/**
 * Tries again what held saving. A file that could not be read at start and now reads is taken
 * into the board as at a load, and nothing is written over it: what `changes` gives once the file
 * has been read (the board in use when the user changed it meanwhile, else null) is first written
 * to a file of its own beside it, and saving stays held if that fails. A file that reads but
 * cannot be used, or one whose copy was not made, is copied beside it before saving may write
 * over it. No file means nothing to keep. A new failure keeps the reason for the copy that the
 * held state gave. Never rejects.
 */
export async function retryHeldFile(
  host: BoardFileHost,
  held: SavingHeld,
  changes: () => AppData | null,
  now: () => Date = nextMoment,
): Promise<Retry> {
  const read = await readIfThere(host);
  if ("failed" in read) return { state: { ...held, reason: read.failed } };
  if (read.bytes === null) {
    return { state: { saving: Saving.Allowed, kept: null }, values: null, unsaved: null };
  }
  if (held.keep !== KeptBecause.Unread) {
    return { state: await keepCopy(host, read.bytes, held.keep, now), values: null, unsaved: null };
  }
  const examined = examine(read.bytes);
  if (examined.because === KeptBecause.Unusable) {
    const state = await keepCopy(host, read.bytes, KeptBecause.Unusable, now);
    return { state, values: null, unsaved: null };
  }
  let unsaved: string | null = null;
  const board = changes();
  if (board !== null) {
    const name = unsavedFileName(now());
    try {
      await host.writeFile(name, encoder.encode(serializeAppData(board)), ExistingFile.Keep);
      unsaved = name;
    } catch (error) {
      const reason = `the changes made meanwhile could not be kept aside (${errorText(error)})`;
      return { state: { ...held, reason } };
    }
  }
  const state: FileState =
    examined.because === null
      ? { saving: Saving.Allowed, kept: null }
      : await keepCopy(host, read.bytes, examined.because, now);
  return { state, values: examined.values, unsaved };
}

/** What a save came to: the record written, or what kept it from being written. */
export type SaveResult = { readonly written: AppData } | { readonly failed: string };

/**
 * Creates the folder, then writes the board that `latest` gives at that moment (so a change made
 * while the folder was being created is included). Any failure, the board's serialisation's
 * included, is answered as `failed` with its error text; never rejects.
 */
export async function saveNow(host: BoardFileHost, latest: () => AppData): Promise<SaveResult> {
  // The write is tried even when the folder could not be made: the folder may exist already.
  await host.createDataFolder().catch(() => {});
  try {
    const data = latest();
    await host.writeFile(
      BOARD_FILE_NAME,
      encoder.encode(serializeAppData(data)),
      ExistingFile.Replace,
    );
    return { written: data };
  } catch (error) {
    return { failed: `the board file could not be written (${errorText(error)})` };
  }
}
