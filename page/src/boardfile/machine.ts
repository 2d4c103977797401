// The board file's life as one pure machine: what the page knows of the file, what it is doing
// with it, and what it asks of the host next. No React, no host, no timers: `step` takes the
// machine and one event and gives the next machine and the actions to run, in order. The notice
// on screen is computed from the machine and never read back.
import type { AppData } from "../model";

/** Why a file was kept beside the board file. */
export type CopyReason =
  /** Something the file holds had to be mended, lifted, left out or bounded to be shown. */
  | "repaired"
  /** Nothing of it could be used: not JSON, not an object, or `items` not a list. */
  | "unusable"
  /** Another program changed it since the page last read or wrote it. */
  | "found";

/** A copy of the board file, byte for byte, made beside it. */
export interface KeptCopy {
  readonly name: string;
  readonly because: CopyReason;
}

/** What reading the board file came to, its content already examined. */
export type ReadOutcome =
  | { readonly found: "nothing" }
  | {
      readonly found: "bytes";
      readonly bytes: Uint8Array;
      /** The members to show; empty when the file is unusable. */
      readonly values: Partial<AppData>;
      /** Why the file needs a copy before the board may be written over it, if it does. */
      readonly because: "repaired" | "unusable" | null;
    }
  | { readonly found: "failed"; readonly reason: string };

/** What the board file holds, as far as the page knows. */
export interface OnDisk {
  /** Its bytes as last read or written; null when there is no file. */
  readonly bytes: Uint8Array | null;
  /** The board those bytes are the text of; null when they hold no board the page shows. */
  readonly board: AppData | null;
}

export type Phase =
  /** The first read is under way; `base` is the board shown at start. */
  | { readonly at: "loading"; readonly base: AppData }
  /**
   * The file is there but has not been read: the board shown is not the one it holds, so nothing
   * may be written over it. `base` is the board shown when the load ended.
   */
  | { readonly at: "unread"; readonly reason: string; readonly base: AppData }
  /**
   * A file that could not be read at first now reads: before its board is shown in place of the
   * board in use, its copy is made when it needs one, and the board in use is kept aside when
   * the user changed it.
   */
  | {
      readonly at: "taking";
      readonly bytes: Uint8Array;
      readonly values: Partial<AppData>;
      /** Why the file needs a copy before anything is written over it, if it does. */
      readonly because: "repaired" | "unusable" | null;
      readonly copied: boolean;
      /** The file kept aside and the board it holds. */
      readonly aside: { readonly name: string; readonly board: AppData } | null;
      readonly base: AppData;
      readonly failure: string | null;
    }
  /**
   * The file's bytes must be copied beside it before anything is written over it. `base` is the
   * board in use that holds no change of the user's (the board shown when the file was read),
   * null when the board in use has changes to write (the file was found changed before a write).
   */
  | {
      readonly at: "copying";
      readonly bytes: Uint8Array;
      readonly because: CopyReason;
      readonly base: AppData | null;
      readonly failure: string | null;
    }
  /** Saves write the board; `failure` is why the last write did not land. */
  | { readonly at: "saving"; readonly onDisk: OnDisk; readonly failure: string | null };

/** Where a close request stands. */
export type Close =
  | "none"
  /** The close waits for the board to reach the file. */
  | "waiting"
  /** Held: changes are not in the file; the next request discards them. */
  | "heldUnsaved"
  /** Held: a write or read has not answered for a while; the next request discards changes. */
  | "heldSilent"
  /** Held once so that the user sees where the changes made meanwhile were kept. */
  | "heldAside"
  /** The window is being destroyed. */
  | "closing";

export interface BoardFileMachine {
  readonly phase: Phase;
  /** The board in use, as last rendered. */
  readonly board: AppData;
  /** The host step under way; the machine asks for one at a time. */
  readonly busy: HostStep["do"] | null;
  /** The board is to be written as soon as writes may run. */
  readonly saveWanted: boolean;
  /** A step that failed is to be tried again. */
  readonly retryWanted: boolean;
  /** The copies made this session, told of by the notice. */
  readonly copies: readonly KeptCopy[];
  /** The file that keeps the changes made while the board file could not be read. */
  readonly aside: { readonly name: string; readonly told: boolean } | null;
  readonly close: Close;
}

export type BoardFileEvent =
  /** The board in use changed (a render with other members). */
  | { readonly on: "edited"; readonly board: AppData }
  /** The automatic save's delay after the last change has passed. */
  | { readonly on: "saveDue" }
  /** The delay after a failed step has passed. */
  | { readonly on: "retryDue" }
  | { readonly on: "read"; readonly outcome: ReadOutcome }
  /** The first read has not answered within its deadline; it may still answer. */
  | { readonly on: "readSlow"; readonly reason: string }
  | { readonly on: "copyMade"; readonly name: string }
  | { readonly on: "copyFailed"; readonly reason: string }
  | { readonly on: "asideMade"; readonly name: string; readonly board: AppData }
  | { readonly on: "asideFailed"; readonly reason: string }
  | { readonly on: "written"; readonly board: AppData; readonly bytes: Uint8Array }
  | { readonly on: "writeFailed"; readonly reason: string }
  /** Before a write, the file held other bytes than the page last read or wrote. */
  | { readonly on: "foundChanged"; readonly bytes: Uint8Array }
  | { readonly on: "closeRequested" }
  /** A close has waited `CLOSE_WAIT_MS` for the board to reach the file. */
  | { readonly on: "closeWaitedLong" }
  | { readonly on: "destroyFailed" };

/** The host's reads and writes; each answers with one event. */
export type HostStep =
  | { readonly do: "read" }
  | { readonly do: "keepCopy"; readonly bytes: Uint8Array; readonly because: CopyReason }
  /** `name`: the file kept aside before, to be written again with the newer board. */
  | { readonly do: "keepAside"; readonly board: AppData; readonly name: string | null }
  /** `expect`: the bytes the file must still hold, null for no file. */
  | { readonly do: "write"; readonly board: AppData; readonly expect: Uint8Array | null };

export type Action =
  | HostStep
  /** Show these members; the undo history starts afresh there. `first`: the load has ended. */
  | { readonly do: "takeBoard"; readonly values: Partial<AppData>; readonly first: boolean }
  /** Send `retryDue` after the retry delay, unless one is pending already. */
  | { readonly do: "retryLater" }
  /** Send `closeWaitedLong` after the close's wait. */
  | { readonly do: "waitOnClose" }
  | { readonly do: "destroy" };

export function sameBoard(a: AppData, b: AppData): boolean {
  return (
    a.appTitle === b.appTitle &&
    a.items === b.items &&
    a.theme === b.theme &&
    a.rowScale === b.rowScale &&
    a.dropShadowsEnabled === b.dropShadowsEnabled
  );
}

/** The machine at page start, with the board shown then, and its first action. */
export function start(board: AppData): [BoardFileMachine, Action[]] {
  const machine: BoardFileMachine = {
    phase: { at: "loading", base: board },
    board,
    busy: "read",
    saveWanted: false,
    retryWanted: false,
    copies: [],
    aside: null,
    close: "none",
  };
  return [machine, [{ do: "read" }]];
}

/** Whether the board in use holds changes that no file holds. */
export function unsavedChanges(m: BoardFileMachine): boolean {
  const phase = m.phase;
  switch (phase.at) {
    case "loading":
      return false;
    case "unread":
    case "taking":
      return !sameBoard(m.board, phase.base);
    case "copying":
      return phase.base === null || !sameBoard(m.board, phase.base);
    case "saving":
      return phase.onDisk.board === null || !sameBoard(m.board, phase.onDisk.board);
  }
}

type Mutable<T> = { -readonly [K in keyof T]: T[K] };

/** The machine after `event`, and what to do, in order. */
export function step(
  machine: BoardFileMachine,
  event: BoardFileEvent,
): [BoardFileMachine, Action[]] {
  const m: Mutable<BoardFileMachine> = { ...machine };
  const actions: Action[] = [];
  const failed = (reason: string) => {
    actions.push({ do: "retryLater" });
    return reason;
  };
  switch (event.on) {
    case "edited":
      m.board = event.board;
      break;
    case "saveDue":
      m.saveWanted = true;
      m.retryWanted = true;
      break;
    case "retryDue":
      m.retryWanted = true;
      break;
    case "read":
      m.busy = null;
      afterRead(m, event.outcome, actions);
      break;
    case "readSlow":
      if (m.phase.at === "loading") {
        m.phase = { at: "unread", reason: event.reason, base: m.phase.base };
        actions.push({ do: "takeBoard", values: {}, first: true });
      }
      break;
    case "copyMade": {
      m.busy = null;
      const phase = m.phase;
      if (phase.at === "taking" && phase.because !== null) {
        m.copies = [...m.copies, { name: event.name, because: phase.because }];
        m.phase = { ...phase, copied: true, failure: null };
      } else if (phase.at === "copying") {
        m.copies = [...m.copies, { name: event.name, because: phase.because }];
        m.phase = { at: "saving", onDisk: { bytes: phase.bytes, board: null }, failure: null };
      }
      break;
    }
    case "copyFailed":
      m.busy = null;
      if (m.phase.at === "taking" || m.phase.at === "copying") {
        const reason = `no copy of the board file could be made (${event.reason})`;
        m.phase = { ...m.phase, failure: failed(reason) };
      }
      break;
    case "asideMade":
      m.busy = null;
      if (m.phase.at === "taking") {
        m.phase = { ...m.phase, aside: { name: event.name, board: event.board }, failure: null };
      }
      break;
    case "asideFailed":
      m.busy = null;
      if (m.phase.at === "taking") {
        const reason = `the changes made meanwhile could not be kept aside (${event.reason})`;
        m.phase = { ...m.phase, failure: failed(reason) };
      }
      break;
    case "written":
      m.busy = null;
      if (m.phase.at === "saving") {
        m.phase = {
          at: "saving",
          onDisk: { bytes: event.bytes, board: event.board },
          failure: null,
        };
        if (m.close === "heldUnsaved" && !unsavedChanges(m)) m.close = "none";
      }
      break;
    case "writeFailed":
      m.busy = null;
      if (m.phase.at === "saving") m.phase = { ...m.phase, failure: failed(event.reason) };
      break;
    case "foundChanged":
      m.busy = null;
      if (m.phase.at === "saving") {
        m.phase = {
          at: "copying",
          bytes: event.bytes,
          because: "found",
          base: null,
          failure: null,
        };
        m.saveWanted = true;
      }
      break;
    case "closeRequested":
      closeRequested(m, actions);
      break;
    case "closeWaitedLong":
      // With nothing to lose the window goes; else the user is told and decides.
      if (m.close === "waiting") {
        if (unsavedChanges(m)) m.close = "heldSilent";
        else closeNow(m, actions);
      }
      break;
    case "destroyFailed":
      if (m.close === "closing") m.close = "none";
      break;
  }
  advance(m, actions);
  settleClose(m, actions);
  return [m, actions];
}

function afterRead(m: Mutable<BoardFileMachine>, outcome: ReadOutcome, actions: Action[]) {
  const phase = m.phase;
  if (phase.at === "loading") {
    const values = outcome.found === "bytes" ? outcome.values : {};
    m.board = { ...m.board, ...values };
    actions.push({ do: "takeBoard", values, first: true });
    if (outcome.found === "failed") {
      // Changes made before the load ended are changes too.
      m.phase = { at: "unread", reason: outcome.reason, base: phase.base };
      actions.push({ do: "retryLater" });
    } else if (outcome.found === "nothing") {
      m.phase = { at: "saving", onDisk: { bytes: null, board: null }, failure: null };
    } else if (outcome.because === null) {
      m.phase = { at: "saving", onDisk: { bytes: outcome.bytes, board: m.board }, failure: null };
    } else {
      const because = outcome.because;
      m.phase = { at: "copying", bytes: outcome.bytes, because, base: m.board, failure: null };
    }
    return;
  }
  if (phase.at !== "unread") return;
  if (outcome.found === "failed") {
    m.phase = { ...phase, reason: outcome.reason };
    actions.push({ do: "retryLater" });
  } else if (outcome.found === "nothing") {
    // Nothing of the user's to keep: the board in use becomes the file.
    m.phase = { at: "saving", onDisk: { bytes: null, board: null }, failure: null };
    m.saveWanted = true;
  } else {
    m.phase = {
      at: "taking",
      bytes: outcome.bytes,
      values: outcome.values,
      because: outcome.because,
      copied: false,
      aside: null,
      base: phase.base,
      failure: null,
    };
  }
}

/** Starts the next host step when none is under way and one is due. */
function advance(m: Mutable<BoardFileMachine>, actions: Action[]) {
  while (m.busy === null) {
    const phase = m.phase;
    const begin = (hostStep: HostStep) => {
      m.busy = hostStep.do;
      m.retryWanted = false;
      if (hostStep.do === "write") m.saveWanted = false;
      actions.push(hostStep);
    };
    switch (phase.at) {
      case "loading":
        return;
      case "unread":
        if (m.retryWanted) begin({ do: "read" });
        return;
      case "copying":
        if (phase.failure === null || m.retryWanted) {
          begin({ do: "keepCopy", bytes: phase.bytes, because: phase.because });
        }
        return;
      case "saving":
        if (m.saveWanted || (phase.failure !== null && m.retryWanted)) {
          begin({ do: "write", board: m.board, expect: phase.onDisk.bytes });
        }
        return;
      case "taking": {
        if (phase.failure !== null && !m.retryWanted) return;
        if (phase.because !== null && !phase.copied) {
          begin({ do: "keepCopy", bytes: phase.bytes, because: phase.because });
          return;
        }
        const taken = { ...m.board, ...phase.values };
        // Changes of the user's that the file's board replaces are kept aside first.
        const replaced = !sameBoard(m.board, phase.base) && !sameBoard(taken, m.board);
        if (replaced && (phase.aside === null || !sameBoard(phase.aside.board, m.board))) {
          begin({ do: "keepAside", board: m.board, name: phase.aside?.name ?? null });
          return;
        }
        m.board = taken;
        actions.push({ do: "takeBoard", values: phase.values, first: false });
        if (phase.aside !== null) m.aside = { name: phase.aside.name, told: false };
        const onDisk = { bytes: phase.bytes, board: phase.copied ? null : m.board };
        m.phase = { at: "saving", onDisk, failure: null };
        // A copied file holds something other than the board shown: that is written at once.
        m.saveWanted = phase.copied;
        m.retryWanted = false;
        // The loop goes on to the write, when one is due.
        break;
      }
    }
  }
}

function closeRequested(m: Mutable<BoardFileMachine>, actions: Action[]) {
  switch (m.close) {
    case "heldUnsaved":
    case "heldSilent":
    case "heldAside":
      m.close = "closing";
      actions.push({ do: "destroy" });
      return;
    case "waiting":
    case "closing":
      return;
    case "none":
      break;
  }
  // Before the load has ended the board in use is not the file's, and it took no edits.
  if (m.phase.at === "loading") {
    m.close = "closing";
    actions.push({ do: "destroy" });
    return;
  }
  m.close = "waiting";
  actions.push({ do: "waitOnClose" });
  // Where writes may run, a close writes the board once more, as the last word on disk.
  if (m.phase.at === "saving") m.saveWanted = true;
  if (unsavedChanges(m)) m.retryWanted = true;
}

/**
 * Closes a window that holds nothing unsaved, unless the user has not yet been told where the
 * changes made while the file could not be read were kept: that close is held once to say so.
 */
function closeNow(m: Mutable<BoardFileMachine>, actions: Action[]) {
  if (m.aside !== null && !m.aside.told) {
    m.aside = { ...m.aside, told: true };
    m.close = "heldAside";
    return;
  }
  m.close = "closing";
  actions.push({ do: "destroy" });
}

/** Decides a waiting close once nothing more can bring the board into the file. */
function settleClose(m: Mutable<BoardFileMachine>, actions: Action[]) {
  if (m.close !== "waiting" && m.close !== "heldSilent") return;
  if (!unsavedChanges(m)) {
    // The closing write under way is awaited; it only puts in the file what is there already.
    if (m.busy === "write" && m.close === "waiting") return;
    closeNow(m, actions);
    return;
  }
  if (m.busy !== null) return;
  // An edit made while the closing save was being written: that is written too.
  if (m.phase.at === "saving" && m.phase.failure === null) {
    m.saveWanted = true;
    advance(m, actions);
    return;
  }
  m.close = "heldUnsaved";
}

/** What the notice under the toolbar says; everything null or empty when all is well. */
export interface BoardFileNotice {
  /** Why changes are not being saved, with the host's error text. */
  readonly notSaved: string | null;
  /** Why the last close request kept the window open. */
  readonly closeHeld: "unsaved" | "silent" | "aside" | null;
  /** The file that keeps the changes made while the board file could not be read. */
  readonly unsaved: string | null;
  /** The copies made of the board file this session. */
  readonly kept: readonly KeptCopy[];
}

export const ALL_WELL: BoardFileNotice = {
  notSaved: null,
  closeHeld: null,
  unsaved: null,
  kept: [],
};

export function notice(m: BoardFileMachine): BoardFileNotice {
  const phase = m.phase;
  let notSaved: string | null = null;
  if (phase.at === "unread") notSaved = phase.reason;
  else if (phase.at !== "loading") notSaved = phase.failure;
  const closeHeld =
    m.close === "heldUnsaved"
      ? "unsaved"
      : m.close === "heldSilent"
        ? "silent"
        : m.close === "heldAside"
          ? "aside"
          : null;
  return { notSaved, closeHeld, unsaved: m.aside?.name ?? null, kept: m.copies };
}

export function sameNotice(a: BoardFileNotice, b: BoardFileNotice): boolean {
  return (
    a.notSaved === b.notSaved &&
    a.closeHeld === b.closeHeld &&
    a.unsaved === b.unsaved &&
    a.kept === b.kept
  );
}
