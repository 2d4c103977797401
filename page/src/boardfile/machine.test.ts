import { defaultAppData } from "../model";
import { serializeAppData } from "./boardFileForm";
import {
  notice,
  start,
  step,
  type Action,
  type BoardFileEvent,
  type BoardFileMachine,
  type BoardFileNotice,
  type HostStep,
} from "./machine";
import { examineBoardFile } from "./readBoardFile";

const BOARD = "app-data.json";
const utf8 = (text: string) => new TextEncoder().encode(text);
const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

type Op = HostStep["do"];

type Move =
  /** The board file on disk now holds this text (another program wrote it), or is gone. */
  | ["file", string | null]
  /** Steps of this kind fail with this error until `heal`. */
  | ["fail", Op, string]
  | ["heal"]
  /** Steps of this kind get no answer until `answer`. */
  | ["hang", Op]
  | ["answer"]
  | ["edit", string]
  | [
      "send",
      BoardFileEvent["on"] &
        ("saveDue" | "retryDue" | "closeRequested" | "closeWaitedLong" | "readSlow"),
    ];

/**
 * The machine against a disk held in memory: every host step is answered at once, unless its
 * kind fails or hangs. Failures and hangs before any other move are there from the start. Side
 * files are named by kind and a counter.
 */
function simulate(file: string | null, moves: readonly Move[]) {
  const disk = new Map<string, Uint8Array>();
  if (file !== null) disk.set(BOARD, utf8(file));
  const failing = new Map<Op, string>();
  const hanging = new Set<Op>();
  const parked: HostStep[] = [];
  let made = 0;
  let destroyed = false;
  let takes = 0;
  let leading = 0;
  for (const move of moves) {
    if (move[0] === "fail") failing.set(move[1], move[2]);
    else if (move[0] === "hang") hanging.add(move[1]);
    else break;
    leading++;
  }
  let [m, first] = start(defaultAppData());

  const answer = (hostStep: HostStep): BoardFileEvent => {
    const failure = failing.get(hostStep.do);
    switch (hostStep.do) {
      case "read": {
        if (failure) return { on: "read", outcome: { found: "failed", reason: failure } };
        const bytes = disk.get(BOARD);
        if (!bytes) return { on: "read", outcome: { found: "nothing" } };
        return { on: "read", outcome: { found: "bytes", bytes, ...examineBoardFile(bytes) } };
      }
      case "keepCopy": {
        if (failure) return { on: "copyFailed", reason: failure };
        const name = `${hostStep.because === "found" ? "found" : "corrupt"}-${++made}`;
        disk.set(name, hostStep.bytes);
        return { on: "copyMade", name };
      }
      case "keepAside": {
        if (failure) return { on: "asideFailed", reason: failure };
        const name = hostStep.name ?? `unsaved-${++made}`;
        disk.set(name, utf8(serializeAppData(hostStep.board)));
        return { on: "asideMade", name, board: hostStep.board };
      }
      case "write": {
        const found = disk.get(BOARD) ?? null;
        if (found !== null && (hostStep.expect === null || text(found) !== text(hostStep.expect))) {
          return { on: "foundChanged", bytes: found };
        }
        if (failure) return { on: "writeFailed", reason: failure };
        const bytes = utf8(serializeAppData(hostStep.board));
        disk.set(BOARD, bytes);
        return { on: "written", board: hostStep.board, bytes };
      }
    }
  };

  const pending: Action[] = [...first];
  const send = (event: BoardFileEvent) => {
    const [next, actions] = step(m, event);
    m = next;
    pending.push(...actions);
  };
  const drain = () => {
    while (pending.length > 0) {
      const action = pending.shift()!;
      switch (action.do) {
        case "read":
        case "keepCopy":
        case "keepAside":
        case "write":
          if (hanging.has(action.do)) parked.push(action);
          else send(answer(action));
          break;
        case "takeBoard":
          takes++;
          break;
        case "destroy":
          destroyed = true;
          break;
        case "retryLater":
        case "waitOnClose":
          break;
      }
    }
  };
  drain();
  for (const move of moves.slice(leading)) {
    switch (move[0]) {
      case "file":
        if (move[1] === null) disk.delete(BOARD);
        else disk.set(BOARD, utf8(move[1]));
        break;
      case "fail":
        failing.set(move[1], move[2]);
        break;
      case "heal":
        failing.clear();
        break;
      case "hang":
        hanging.add(move[1]);
        break;
      case "answer":
        hanging.clear();
        for (const hostStep of parked.splice(0)) send(answer(hostStep));
        break;
      case "edit":
        send({ on: "edited", board: { ...m.board, appTitle: move[1] } });
        break;
      case "send":
        send(
          move[1] === "readSlow"
            ? { on: "readSlow", reason: "no answer within 5 s" }
            : ({ on: move[1] } as BoardFileEvent),
        );
        break;
    }
    drain();
  }
  const others = [...disk.keys()].filter((name) => name !== BOARD).sort();
  return {
    machine: m as BoardFileMachine,
    onDisk: disk.has(BOARD) ? text(disk.get(BOARD)!) : null,
    beside: Object.fromEntries(others.map((name) => [name, text(disk.get(name)!)])),
    destroyed,
    takes,
    notice: notice(m),
  };
}

const titleOf = (fileText: string | null) =>
  fileText === null ? null : (JSON.parse(fileText).appTitle as string);
const THEIRS = '{"appTitle":"theirs"}';
const SAVE: Move = ["send", "saveDue"];
const RETRY: Move = ["send", "retryDue"];
const CLOSE: Move = ["send", "closeRequested"];
const QUIET: BoardFileNotice = { notSaved: null, closeHeld: null, unsaved: null, kept: [] };

describe("the board file machine", () => {
  it.each<{
    name: string;
    file: string | null;
    moves: Move[];
    /** The title in the board file at the end; null for no file. */
    onDisk: string | null;
    /** The files beside it: copies with their text, boards kept aside with their title. */
    beside?: Record<string, string>;
    /** The title of the board in use at the end. */
    shown: string;
    notice?: Partial<BoardFileNotice>;
    destroyed: boolean;
  }>([
    {
      name: "no file: the first save writes the board in use",
      file: null,
      moves: [["edit", "mine"], SAVE],
      onDisk: "mine",
      shown: "mine",
      destroyed: false,
    },
    {
      name: "a file read at once: its board, written back at the first save",
      file: THEIRS,
      moves: [SAVE, CLOSE],
      onDisk: "theirs",
      shown: "theirs",
      destroyed: true,
    },
    {
      name: "a close before the load has ended destroys without a write",
      file: THEIRS,
      moves: [["hang", "read"], CLOSE],
      onDisk: "theirs",
      shown: "Title",
      destroyed: true,
    },
    {
      name: "a folder unreadable at start: held, nothing written, the late read shows the file",
      file: THEIRS,
      moves: [
        ["fail", "read", "Permission denied (os error 13)"],
        RETRY,
        SAVE,
        ["heal"],
        RETRY,
        SAVE,
      ],
      onDisk: "theirs",
      shown: "theirs",
      destroyed: false,
    },
    {
      name: "an unread file with an edit: the first close holds, the second discards",
      file: THEIRS,
      moves: [
        ["fail", "read", "could not be read (EACCES)"],
        RETRY,
        ["edit", "mine"],
        SAVE,
        CLOSE,
        CLOSE,
      ],
      onDisk: "theirs",
      shown: "mine",
      notice: { notSaved: "could not be read (EACCES)" },
      destroyed: true,
    },
    {
      name: "an unread file with no edit closes at once, and nothing is written",
      file: THEIRS,
      moves: [["fail", "read", "no answer"], RETRY, CLOSE],
      onDisk: "theirs",
      shown: "Title",
      notice: { notSaved: "no answer" },
      destroyed: true,
    },
    {
      name: "a read past its deadline: the default board takes edits, held; the late answer is taken",
      file: THEIRS,
      moves: [["hang", "read"], ["send", "readSlow"], ["edit", "mine"], SAVE, ["answer"], SAVE],
      onDisk: "theirs",
      beside: { "unsaved-1": "mine" },
      shown: "theirs",
      notice: { unsaved: "unsaved-1" },
      destroyed: false,
    },
    {
      name: "a late read after edits: they are kept aside, and the first close is held to say so",
      file: THEIRS,
      moves: [["fail", "read", "EACCES"], ["edit", "mine"], ["heal"], RETRY, CLOSE],
      onDisk: "theirs",
      beside: { "unsaved-1": "mine" },
      shown: "theirs",
      notice: { unsaved: "unsaved-1", closeHeld: "aside" },
      destroyed: false,
    },
    {
      name: "…and the second close closes",
      file: THEIRS,
      moves: [["fail", "read", "EACCES"], ["edit", "mine"], ["heal"], RETRY, CLOSE, CLOSE],
      onDisk: "theirs",
      beside: { "unsaved-1": "mine" },
      shown: "theirs",
      notice: { unsaved: "unsaved-1" },
      destroyed: true,
    },
    {
      name: "an edit while the changes are kept aside is kept in the same file before the take",
      file: THEIRS,
      moves: [
        ["fail", "read", "EACCES"],
        ["edit", "mine"],
        ["heal"],
        ["hang", "keepAside"],
        RETRY,
        ["edit", "mine, later"],
        ["answer"],
      ],
      onDisk: "theirs",
      beside: { "unsaved-1": "mine, later" },
      shown: "theirs",
      notice: { unsaved: "unsaved-1" },
      destroyed: false,
    },
    {
      name: "the changes cannot be kept aside: still held, the board in use stays",
      file: THEIRS,
      moves: [
        ["fail", "read", "EACCES"],
        ["edit", "mine"],
        ["heal"],
        ["fail", "keepAside", "ENOSPC"],
        RETRY,
        CLOSE,
      ],
      onDisk: "theirs",
      shown: "mine",
      notice: {
        notSaved: "the changes made meanwhile could not be kept aside (ENOSPC)",
        closeHeld: "unsaved",
      },
      destroyed: false,
    },
    {
      name: "a late read of a file that is not JSON: copied, the board in use written over it",
      file: THEIRS,
      moves: [["fail", "read", "EACCES"], ["edit", "mine"], ["file", "{oops"], ["heal"], RETRY],
      onDisk: "mine",
      beside: { "corrupt-1": "{oops" },
      shown: "mine",
      notice: { kept: [{ name: "corrupt-1", because: "unusable" }] },
      destroyed: false,
    },
    {
      name: "a late read whose items are not a list takes its title, as the load would",
      file: THEIRS,
      moves: [["fail", "read", "EACCES"], ["file", '{"appTitle":"t","items":{}}'], ["heal"], RETRY],
      onDisk: "t",
      beside: { "corrupt-1": '{"appTitle":"t","items":{}}' },
      shown: "t",
      notice: { kept: [{ name: "corrupt-1", because: "unusable" }] },
      destroyed: false,
    },
    {
      name: "a file that appears after a load that found none is kept as found before the write",
      file: null,
      moves: [["file", THEIRS], ["edit", "mine"], SAVE],
      onDisk: "mine",
      beside: { "found-1": THEIRS },
      shown: "mine",
      notice: { kept: [{ name: "found-1", because: "found" }] },
      destroyed: false,
    },
    {
      name: "a file replaced by another program is kept as found, then written over",
      file: THEIRS,
      moves: [SAVE, ["file", '{"appTitle":"restored"}'], ["edit", "mine"], SAVE, SAVE],
      onDisk: "mine",
      beside: { "found-1": '{"appTitle":"restored"}' },
      shown: "mine",
      notice: { kept: [{ name: "found-1", because: "found" }] },
      destroyed: false,
    },
    {
      name: "the copy of a changed file fails: nothing is written, a close holds",
      file: THEIRS,
      moves: [
        SAVE,
        ["file", '{"appTitle":"restored"}'],
        ["fail", "keepCopy", "EROFS"],
        ["edit", "mine"],
        SAVE,
        CLOSE,
      ],
      onDisk: "restored",
      shown: "mine",
      notice: { notSaved: "no copy of the board file could be made (EROFS)", closeHeld: "unsaved" },
      destroyed: false,
    },
    {
      name: "a failed write is tried again with no further edit",
      file: THEIRS,
      moves: [SAVE, ["fail", "write", "ENOSPC"], ["edit", "mine"], SAVE, ["heal"], RETRY],
      onDisk: "mine",
      shown: "mine",
      destroyed: false,
    },
    {
      name: "a write that keeps failing: the first close holds, the second discards",
      file: THEIRS,
      moves: [["fail", "write", "ENOSPC"], ["edit", "mine"], SAVE, RETRY, CLOSE, CLOSE],
      onDisk: "theirs",
      shown: "mine",
      notice: { notSaved: "ENOSPC" },
      destroyed: true,
    },
    {
      name: "a held close, then the write lands: the hold is gone and the next close writes",
      file: THEIRS,
      moves: [
        ["fail", "write", "ENOSPC"],
        ["edit", "mine"],
        CLOSE,
        ["heal"],
        RETRY,
        ["edit", "mine!"],
        CLOSE,
      ],
      onDisk: "mine!",
      shown: "mine!",
      destroyed: true,
    },
    {
      name: "a write that never answers: after the close's wait the disk is silent, a second close goes",
      file: THEIRS,
      moves: [SAVE, ["hang", "write"], ["edit", "mine"], SAVE, CLOSE, ["send", "closeWaitedLong"]],
      onDisk: "theirs",
      shown: "mine",
      notice: { closeHeld: "silent" },
      destroyed: false,
    },
    {
      name: "…and a second close request destroys the window",
      file: THEIRS,
      moves: [
        SAVE,
        ["hang", "write"],
        ["edit", "mine"],
        SAVE,
        CLOSE,
        ["send", "closeWaitedLong"],
        CLOSE,
      ],
      onDisk: "theirs",
      shown: "mine",
      destroyed: true,
    },
    {
      name: "a closing write that never answers with nothing unsaved: the window goes after the wait",
      file: THEIRS,
      moves: [SAVE, ["hang", "write"], CLOSE, ["send", "closeWaitedLong"]],
      onDisk: "theirs",
      shown: "theirs",
      destroyed: true,
    },
    {
      name: "a silent write that answers after all: the waiting close goes",
      file: THEIRS,
      moves: [["hang", "write"], ["edit", "mine"], CLOSE, ["send", "closeWaitedLong"], ["answer"]],
      onDisk: "mine",
      shown: "mine",
      destroyed: true,
    },
    {
      name: "an edit during the closing write is written too before the window goes",
      file: THEIRS,
      moves: [["edit", "mine"], ["hang", "write"], CLOSE, ["edit", "mine!"], ["answer"]],
      onDisk: "mine!",
      shown: "mine!",
      destroyed: true,
    },
    {
      name: "a second close request while the first still waits is not a discard",
      file: THEIRS,
      moves: [["edit", "mine"], ["hang", "write"], CLOSE, CLOSE, ["answer"]],
      onDisk: "mine",
      shown: "mine",
      destroyed: true,
    },
    {
      name: "a repaired file: copied, the repair written at the first save",
      file: '{"appTitle":"fixed","rowScale":0}',
      moves: [SAVE],
      onDisk: "fixed",
      beside: { "corrupt-1": '{"appTitle":"fixed","rowScale":0}' },
      shown: "fixed",
      notice: { kept: [{ name: "corrupt-1", because: "repaired" }] },
      destroyed: false,
    },
    {
      name: "a repaired file whose copy fails: shown, nothing written; the copy at a retry",
      file: '{"appTitle":"fixed","appTitle":"twice"}',
      moves: [["fail", "keepCopy", "EIO"], SAVE, CLOSE, ["heal"], RETRY, SAVE],
      onDisk: "twice",
      beside: { "corrupt-1": '{"appTitle":"fixed","appTitle":"twice"}' },
      shown: "twice",
      notice: { kept: [{ name: "corrupt-1", because: "repaired" }] },
      destroyed: true,
    },
  ])("$name", ({ file, moves, onDisk, beside = {}, shown, notice: told = {}, destroyed }) => {
    const end = simulate(file, moves);
    expect(titleOf(end.onDisk)).toBe(onDisk);
    const besideTitles = Object.fromEntries(
      Object.entries(end.beside).map(([name, content]) => [
        name,
        name.startsWith("unsaved") ? titleOf(content)! : content,
      ]),
    );
    expect(besideTitles).toEqual(beside);
    expect(end.machine.board.appTitle).toBe(shown);
    expect(end.notice).toEqual({ ...QUIET, ...told });
    expect(end.destroyed).toBe(destroyed);
  });

  it("a late read's board starts the history afresh: the take is no undoable step", () => {
    // The adapter tells the view of each take; the view's history restarts at it.
    const end = simulate(THEIRS, [["fail", "read", "EACCES"], ["heal"], RETRY]);
    expect(end.takes).toBe(2);
  });

  it("says one thing at a time: a late read ends the notice that the file could not be read", () => {
    const end = simulate(THEIRS, [["fail", "read", "EACCES"], ["edit", "mine"], ["heal"], RETRY]);
    expect(end.notice).toEqual({ ...QUIET, unsaved: "unsaved-1" });
  });
});
