import { useEffect, useRef, useState } from "react";
import type { AppData, BoardItem, Theme } from "../model";
import { boardHost, type BoardFileHost } from "../host";
import { keepAsideStep, keepCopyStep, readStep, writeStep } from "./fileSteps";
import {
  ALL_WELL,
  notice,
  sameBoard,
  sameNotice,
  start,
  step,
  type Action,
  type BoardFileEvent,
  type BoardFileMachine,
  type BoardFileNotice,
  type HostStep,
} from "./machine";

/** How long after the last change the board is saved. */
export const SAVE_DEBOUNCE_MS = 500;

/** How long after a step that failed (a read, a copy, a write) it is tried again. */
export const HELD_RETRY_MS = 2000;

/** How long the first read may take before the board counts as not read; it may still answer. */
export const READ_DEADLINE_MS = 5000;

/** How long a close waits for the board to reach the file before it says the disk is silent. */
export const CLOSE_WAIT_MS = 3000;

/** The board view's state that the board file reads. */
export interface BoardFileState extends AppData {
  /** The load at start has ended, whatever its outcome. */
  readonly loaded: boolean;
}

/** The board view's setters that showing the file's board calls, all in one update. */
export interface BoardFileSetters {
  setAppTitle(value: string): void;
  setItems(value: readonly BoardItem[]): void;
  setTheme(value: Theme): void;
  setRowScale(value: number): void;
  setDropShadowsEnabled(value: boolean): void;
  setLoaded(value: true): void;
}

/** What the board view shows of the board file. */
export interface BoardFileView {
  readonly notice: BoardFileNotice;
  /**
   * How many times the board was taken from the file (at the load, and when a file that could
   * not be read at first reads later). The undo history starts afresh at each.
   */
  readonly taken: number;
}

function applyValues(set: BoardFileSetters, values: Partial<AppData>) {
  if (values.appTitle !== undefined) set.setAppTitle(values.appTitle);
  if (values.items !== undefined) set.setItems(values.items);
  if (values.theme !== undefined) set.setTheme(values.theme);
  if (values.rowScale !== undefined) set.setRowScale(values.rowScale);
  if (values.dropShadowsEnabled !== undefined) set.setDropShadowsEnabled(values.dropShadowsEnabled);
}

/**
 * The board file's machine (`machine.ts`) wired to the view and the host: one ref holds it, its
 * host steps run one after another, and the adapter keeps the automatic save's delay, the retry
 * timer, the first read's deadline and the close listener. `host` must stay the same object for
 * the life of the view.
 *
 * The file is read once after the first render; the board is saved `SAVE_DEBOUNCE_MS` after every
 * render that changed it (and once after the load), and a close request saves it before the
 * window goes. What the user must be told is in the returned notice.
 */
export function useBoardFile(
  state: BoardFileState,
  setters: BoardFileSetters,
  host: BoardFileHost = boardHost,
): BoardFileView {
  const { appTitle, items, theme, rowScale, dropShadowsEnabled, loaded } = state;
  const [view, setView] = useState<BoardFileView>({ notice: ALL_WELL, taken: 0 });
  const adapter = useRef<Adapter | null>(null);
  adapter.current ??= new Adapter(host, { appTitle, items, theme, rowScale, dropShadowsEnabled });
  const a = adapter.current;
  a.setters = setters;
  a.setView = setView;

  // Every render tells the machine of the board in use before any timer or answer can act on it.
  useEffect(() => {
    a.edited({ appTitle, items, theme, rowScale, dropShadowsEnabled });
  });

  useEffect(() => {
    a.mount();
    return () => a.unmount();
  }, [a]);

  useEffect(() => {
    if (!loaded) return;
    const timer = setTimeout(() => a.dispatch({ on: "saveDue" }), SAVE_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [a, loaded, appTitle, items, theme, rowScale, dropShadowsEnabled]);

  useEffect(() => {
    let tornDown = false;
    let unlisten: (() => void) | null = null;
    host
      .onCloseRequested(async (event) => {
        event.preventDefault();
        await a.requestClose();
      })
      .then(
        (stop) => {
          if (tornDown) stop();
          else unlisten = stop;
        },
        () => {},
      );
    return () => {
      tornDown = true;
      unlisten?.();
    };
  }, [a, host]);

  return view;
}

/** The machine's one holder and the runner of its actions. */
class Adapter {
  setters: BoardFileSetters | null = null;
  setView: ((update: (view: BoardFileView) => BoardFileView) => void) | null = null;
  private machine: BoardFileMachine;
  private pending: Action[];
  private shown: BoardFileNotice = ALL_WELL;
  private live = false;
  private started = false;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private deadline: ReturnType<typeof setTimeout> | null = null;
  private closeTimer: ReturnType<typeof setTimeout> | null = null;
  /** Host steps run one after another, each after the answer of the one before. */
  private queue: Promise<void> = Promise.resolve();
  /** Close listeners waiting for their request to be decided. */
  private closeWaiters: Array<() => void> = [];
  private destroying = false;

  constructor(
    private readonly host: BoardFileHost,
    board: AppData,
  ) {
    [this.machine, this.pending] = start(board);
  }

  mount() {
    this.live = true;
    // The load runs once per view, also when a development build mounts the effects twice.
    if (this.started) return;
    this.started = true;
    const first = this.pending;
    this.pending = [];
    this.run(first);
  }

  unmount() {
    // The first read's deadline stays: a development build mounts again at once, and once the
    // view is gone nothing it sends is taken.
    this.live = false;
    for (const timer of [this.retryTimer, this.closeTimer]) {
      if (timer !== null) clearTimeout(timer);
    }
    this.retryTimer = this.closeTimer = null;
  }

  edited(board: AppData) {
    if (!sameBoard(board, this.machine.board)) this.dispatch({ on: "edited", board });
  }

  requestClose(): Promise<void> {
    return new Promise((resolve) => {
      this.closeWaiters.push(resolve);
      this.dispatch({ on: "closeRequested" });
    });
  }

  dispatch(event: BoardFileEvent) {
    if (!this.live && event.on !== "closeRequested") return;
    const [machine, actions] = step(this.machine, event);
    this.machine = machine;
    const next = notice(machine);
    if (!sameNotice(next, this.shown)) {
      this.shown = next;
      this.setView?.((view) => ({ ...view, notice: next }));
    }
    this.run(actions);
    this.releaseCloseWaiters();
  }

  private releaseCloseWaiters() {
    if (this.machine.close === "waiting" || this.destroying) return;
    for (const resolve of this.closeWaiters.splice(0)) resolve();
  }

  private run(actions: readonly Action[]) {
    for (const action of actions) {
      switch (action.do) {
        case "read":
        case "keepCopy":
        case "keepAside":
        case "write":
          this.runHostStep(action);
          break;
        case "takeBoard":
          if (this.setters) {
            applyValues(this.setters, action.values);
            if (action.first) this.setters.setLoaded(true);
          }
          this.setView?.((view) => ({ ...view, taken: view.taken + 1 }));
          break;
        case "retryLater":
          if (this.retryTimer === null && this.live) {
            this.retryTimer = setTimeout(() => {
              this.retryTimer = null;
              this.dispatch({ on: "retryDue" });
            }, HELD_RETRY_MS);
          }
          break;
        case "waitOnClose":
          if (this.closeTimer !== null) clearTimeout(this.closeTimer);
          this.closeTimer = setTimeout(() => {
            this.closeTimer = null;
            this.dispatch({ on: "closeWaitedLong" });
          }, CLOSE_WAIT_MS);
          break;
        case "destroy":
          this.destroying = true;
          this.host
            .destroyWindow()
            .then(
              () => {},
              () => this.dispatch({ on: "destroyFailed" }),
            )
            .finally(() => {
              this.destroying = false;
              this.releaseCloseWaiters();
            });
          break;
      }
    }
  }

  private runHostStep(hostStep: HostStep) {
    const host = this.host;
    const answer = (): Promise<BoardFileEvent> => {
      switch (hostStep.do) {
        case "read":
          return readStep(host).then((outcome) => ({ on: "read", outcome }));
        case "keepCopy":
          return keepCopyStep(host, hostStep.bytes, hostStep.because);
        case "keepAside":
          return keepAsideStep(host, hostStep.board, hostStep.name);
        case "write":
          return writeStep(host, hostStep.board, hostStep.expect);
      }
    };
    if (hostStep.do === "read" && this.machine.phase.at === "loading") {
      this.deadline = setTimeout(() => {
        this.deadline = null;
        const seconds = READ_DEADLINE_MS / 1000;
        this.dispatch({
          on: "readSlow",
          reason: `the board file could not be read (no answer within ${seconds} s)`,
        });
      }, READ_DEADLINE_MS);
    }
    this.queue = this.queue
      .then(answer)
      .catch((error: unknown) => failureOf(hostStep, error))
      .then((event) => {
        if (hostStep.do === "read" && this.deadline !== null) {
          clearTimeout(this.deadline);
          this.deadline = null;
        }
        this.dispatch(event);
      });
  }
}

/** A step that threw despite its own guards still answers, as a failure of its kind. */
function failureOf(hostStep: HostStep, error: unknown): BoardFileEvent {
  const reason = error instanceof Error ? error.message : String(error);
  switch (hostStep.do) {
    case "read":
      return { on: "read", outcome: { found: "failed", reason } };
    case "keepCopy":
      return { on: "copyFailed", reason };
    case "keepAside":
      return { on: "asideFailed", reason };
    case "write":
      return { on: "writeFailed", reason };
  }
}
