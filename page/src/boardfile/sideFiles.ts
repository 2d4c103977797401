// The names of the files kept beside the board file, each stamped with the UTC time of its making.

let lastMoment = -Infinity;

/**
 * The time now, yet always later than the moment this gave before, so that two files beside the
 * board file made within one millisecond still get names of their own.
 */
export function nextMoment(): Date {
  lastMoment = Math.max(Date.now(), lastMoment + 1);
  return new Date(lastMoment);
}

function stamp(now: Date): string {
  return now.toISOString().replace(/[-:]/g, "");
}

/**
 * The copy of a damaged board file, byte for byte: `app-data.corrupt-20261216T025156.123Z.json`.
 */
export function backupFileName(now: Date): string {
  return `app-data.corrupt-${stamp(now)}.json`;
}

/**
 * The board the user changed while the board file could not be read, kept when the file's board
 * is shown in its place: `app-data.unsaved-20261216T025156.123Z.json`.
 */
export function unsavedFileName(now: Date): string {
  return `app-data.unsaved-${stamp(now)}.json`;
}

/**
 * The board file as found, byte for byte, when another program changed it since it was last read
 * or written: `app-data.found-20261216T025156.123Z.json`.
 */
export function foundFileName(now: Date): string {
  return `app-data.found-${stamp(now)}.json`;
}
