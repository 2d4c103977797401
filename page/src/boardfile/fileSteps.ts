// The host's reads and writes of the board file and the files beside it, each answered as the
// machine's event. None of them rejects.
import type { AppData } from "../model";
import { ExistingFile, type BoardFileHost } from "../host";
import { BOARD_FILE_NAME, serializeAppData } from "./boardFileForm";
import type { BoardFileEvent, CopyReason, ReadOutcome } from "./machine";
import { examineBoardFile } from "./readBoardFile";
import { backupFileName, foundFileName, nextMoment, unsavedFileName } from "./sideFiles";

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

type Bytes = { bytes: Uint8Array | null } | { failed: string };

/**
 * The board file's bytes, null when there is none. The host answers "no such file" only when
 * neither the file nor a link of that name is there, in a folder it could look into; every other
 * failure of the test is its error.
 */
async function fileBytes(host: BoardFileHost): Promise<Bytes> {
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
    return { failed: `the board file could not be read (${errorText(error)})` };
  }
}

/** Reads and examines the board file: the one read of the load and of every retry. */
export async function readStep(host: BoardFileHost): Promise<ReadOutcome> {
  const read = await fileBytes(host);
  if ("failed" in read) return { found: "failed", reason: read.failed };
  if (read.bytes === null) return { found: "nothing" };
  return { found: "bytes", bytes: read.bytes, ...examineBoardFile(read.bytes) };
}

const COPY_NAMES: Record<CopyReason, (now: Date) => string> = {
  repaired: backupFileName,
  unusable: backupFileName,
  found: foundFileName,
};

/** Copies `bytes` beside the board file under a name of their own; never replaces a file. */
export async function keepCopyStep(
  host: BoardFileHost,
  bytes: Uint8Array,
  because: CopyReason,
  now: () => Date = nextMoment,
): Promise<BoardFileEvent> {
  const name = COPY_NAMES[because](now());
  try {
    await host.writeFile(name, bytes, ExistingFile.Keep);
    return { on: "copyMade", name };
  } catch (error) {
    return { on: "copyFailed", reason: errorText(error) };
  }
}

/**
 * Keeps `board` beside the board file: in a new file, or in `name` again, which this session made
 * for the same purpose and now holds an older board.
 */
export async function keepAsideStep(
  host: BoardFileHost,
  board: AppData,
  name: string | null,
  now: () => Date = nextMoment,
): Promise<BoardFileEvent> {
  const target = name ?? unsavedFileName(now());
  try {
    const bytes = encoder.encode(serializeAppData(board));
    await host.writeFile(target, bytes, name === null ? ExistingFile.Keep : ExistingFile.Replace);
    return { on: "asideMade", name: target, board };
  } catch (error) {
    return { on: "asideFailed", reason: errorText(error) };
  }
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * Writes `board` as the board file, once the file is seen to hold `expect` (null: no file) or to
 * be gone; a file found holding anything else is answered as `foundChanged` with its bytes, and
 * nothing is written. Creates the folder first.
 */
export async function writeStep(
  host: BoardFileHost,
  board: AppData,
  expect: Uint8Array | null,
): Promise<BoardFileEvent> {
  let bytes: Uint8Array;
  try {
    bytes = encoder.encode(serializeAppData(board));
  } catch (error) {
    return {
      on: "writeFailed",
      reason: `the board could not be turned into text (${errorText(error)})`,
    };
  }
  const found = await fileBytes(host);
  if ("failed" in found) return { on: "writeFailed", reason: found.failed };
  if (found.bytes !== null && (expect === null || !sameBytes(found.bytes, expect))) {
    return { on: "foundChanged", bytes: found.bytes };
  }
  // The write is tried even when the folder could not be made: the folder may exist already.
  await host.createDataFolder().catch(() => {});
  try {
    await host.writeFile(BOARD_FILE_NAME, bytes, ExistingFile.Replace);
    return { on: "written", board, bytes };
  } catch (error) {
    return {
      on: "writeFailed",
      reason: `the board file could not be written (${errorText(error)})`,
    };
  }
}
