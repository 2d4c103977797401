import { useEffect, useRef, useState } from "react";
import type { AppData, BoardItem, Theme } from "../model";
import {
  errorText,
  KeptBecause,
  loadAppData,
  retryHeldFile,
  saveNow,
  Saving,
  type FileState,
  type KeptCopy,
} from "./boardFile";
import { boardHost, type BoardFileHost } from "../host";

/** How long after the last change the board is saved. */
export const SAVE_DEBOUNCE_MS = 500;

/** How long after a try that left saving held the board file is tried again, without a change. */
export const HELD_RETRY_MS = 2000;

/** The board view's state that the board file reads. */
export interface BoardFileState extends AppData {
  /** The load at start has ended, whatever its outcome. */
  readonly loaded: boolean;
}

/** The board view's setters that the load calls, all in one update. */
export interface BoardFileSetters {
  setAppTitle(value: string): void;
  setItems(value: readonly BoardItem[]): void;
  setTheme(value: Theme): void;
  setRowScale(value: number): void;
  setDropShadowsEnabled(value: boolean): void;
  setLoaded(value: true): void;
}

/** What the user is to be told about the board file. */
export interface BoardFileStatus {
  /** Why changes are not being saved (with the host's error text), or null while they are. */
  readonly notSaved: string | null;
  /** The copy made of the board file before the board was saved over it, if one was needed. */
  readonly kept: KeptCopy | null;
  /** The file beside the board file that keeps changes made while it could not be read. */
  readonly unsaved: string | null;
  /** A close request was refused once because changes are not in the file; the next one closes. */
  readonly closeHeld: boolean;
}

const ALL_WELL: BoardFileStatus = { notSaved: null, kept: null, unsaved: null, closeHeld: false };

function sameBoard(a: AppData, b: AppData): boolean {
  return (
    a.appTitle === b.appTitle &&
    a.items === b.items &&
    a.theme === b.theme &&
    a.rowScale === b.rowScale &&
    a.dropShadowsEnabled === b.dropShadowsEnabled
  );
}

function applyValues(set: BoardFileSetters, values: Partial<AppData>) {
  if (values.appTitle !== undefined) set.setAppTitle(values.appTitle);
  if (values.items !== undefined) set.setItems(values.items);
  if (values.theme !== undefined) set.setTheme(values.theme);
  if (values.rowScale !== undefined) set.setRowScale(values.rowScale);
  if (values.dropShadowsEnabled !== undefined) set.setDropShadowsEnabled(values.dropShadowsEnabled);
}

/**
 * Loads the board file once after the first render, saves the board `SAVE_DEBOUNCE_MS` after every
 * render that changed it (and once after the load), and saves it when the window is asked to close
 * before destroying the window. `host` must stay the same object for the life of the view.
 *
 * While saving is held (the file could not be read, or no copy of a damaged file could be made),
 * every save first tries that again, and so does a save `HELD_RETRY_MS` after each try that left
 * it held, so a passing fault heals by itself. A close request that finds changes not in the file
 * keeps the window open once and says so; the next one closes.
 */
export function useBoardFile(
  state: BoardFileState,
  setters: BoardFileSetters,
  host: BoardFileHost = boardHost,
): BoardFileStatus {
  const { appTitle, items, theme, rowScale, dropShadowsEnabled, loaded } = state;
  const latestAppData = useRef<AppData>(state);
  const startBoard = useRef<AppData>(state).current;
  const loadedNow = useRef(false);
  const fileState = useRef<FileState>({ saving: Saving.Allowed, kept: null });
  /**
   * The board that the file holds, as far as the page knows: what it last wrote, or the board at
   * start with what the load took from it; null until the load has ended. What differs from it
   * is not in the file.
   */
  const inFile = useRef<AppData | null>(null);
  const [status, setStatus] = useState(ALL_WELL);
  // Bumped to have the automatic save run again though no saved member changed.
  const [saveRound, setSaveRound] = useState(0);
  const loadStarted = useRef(false);
  const settersNow = useRef(setters);
  const retryTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const mounted = useRef(true);

  // Declared first so that the effects below always see the record of this render.
  useEffect(() => {
    latestAppData.current = { appTitle, items, theme, rowScale, dropShadowsEnabled };
    loadedNow.current = loaded;
    settersNow.current = setters;
  });

  // What is shown, kept beside the state so that a save that changes nothing sets nothing.
  const shown = useRef(ALL_WELL);
  const show = useRef((change: Partial<BoardFileStatus>) => {
    const next = { ...shown.current, ...change };
    // A copy, once made, is told of for the rest of the session.
    if (change.kept === null) next.kept = shown.current.kept;
    if (change.unsaved === null) next.unsaved = shown.current.unsaved;
    const same = (Object.keys(next) as Array<keyof BoardFileStatus>).every(
      (key) => next[key] === shown.current[key],
    );
    if (same) return;
    shown.current = next;
    setStatus(next);
  }).current;
  const takeFileState = useRef((file: FileState) => {
    fileState.current = file;
    // Going back to saving says nothing yet: the notice stays until a write succeeds.
    if (file.saving === Saving.Held) show({ notSaved: file.reason });
    else show({ kept: file.kept });
  }).current;
  // Asked only once the loaded board has rendered (by a save or a close request after it), when
  // the file's board is known.
  const unsavedChanges = useRef(() => {
    const known = inFile.current;
    return known !== null && !sameBoard(latestAppData.current, known);
  }).current;
  /** Shows the file's board in place of the board in use; the save after the render writes it. */
  const takeFileBoard = useRef((values: Partial<AppData>) => {
    const board = { ...latestAppData.current, ...values };
    applyValues(settersNow.current, values);
    latestAppData.current = board;
    inFile.current = board;
    setSaveRound((round) => round + 1);
  }).current;

  const saveOnce = useRef(async () => {
    const file = fileState.current;
    if (file.saving === Saving.Held) {
      // The board in use once the file has been read.
      const atRead = { board: latestAppData.current };
      const retry = await retryHeldFile(host, file, () => {
        atRead.board = latestAppData.current;
        return unsavedChanges() ? atRead.board : null;
      });
      if (!("values" in retry)) {
        takeFileState(retry.state);
        return;
      }
      if (retry.values !== null) {
        // An edit made since is in neither the file nor the changes kept aside: saving stays
        // held, the board in use stays shown, and the next try keeps it aside too.
        if (!sameBoard(latestAppData.current, atRead.board)) return;
        if (retry.unsaved !== null) show({ unsaved: retry.unsaved });
        takeFileState(retry.state);
        takeFileBoard(retry.values);
        return;
      }
      takeFileState(retry.state);
      if (retry.state.saving === Saving.Held) return;
    }
    const result = await saveNow(host, () => latestAppData.current);
    if ("failed" in result) {
      show({ notSaved: result.failed });
      return;
    }
    inFile.current = result.written;
    show({ notSaved: null, closeHeld: false });
  }).current;

  // Saves run one after another. Two writes of one file that overlap on the host can leave the
  // tail of the longer text behind the shorter one; each save still writes the newest record.
  const lastSave = useRef<Promise<void>>(Promise.resolve());
  const save = useRef((): Promise<void> => {
    lastSave.current = lastSave.current
      .then(saveOnce)
      .catch((error: unknown) => {
        show({ notSaved: `the board could not be saved (${errorText(error)})` });
      })
      .then(() => {
        if (retryTimer.current !== null) clearTimeout(retryTimer.current);
        retryTimer.current = null;
        if (mounted.current && fileState.current.saving === Saving.Held) {
          retryTimer.current = setTimeout(() => void save(), HELD_RETRY_MS);
        }
      });
    return lastSave.current;
  }).current;

  useEffect(() => {
    // A ref rather than the effect's own lifetime: the load must run once per view, also when a
    // development build mounts the effects twice.
    if (loadStarted.current) return;
    loadStarted.current = true;
    void loadAppData(host)
      .catch((error: unknown) => ({
        values: {},
        saving: Saving.Held as const,
        reason: `the board file could not be read (${errorText(error)})`,
        keep: KeptBecause.Unread,
      }))
      .then((outcome) => {
        takeFileState(outcome);
        inFile.current = { ...startBoard, ...outcome.values };
        // One update: these run together in one task, so the first render after the load shows
        // the loaded board with `loaded` already true.
        applyValues(settersNow.current, outcome.values);
        settersNow.current.setLoaded(true);
      });
  }, [host, startBoard, takeFileState]);

  useEffect(() => {
    let tornDown = false;
    let unlisten: (() => void) | null = null;
    host
      .onCloseRequested(async (event) => {
        event.preventDefault();
        let hold = false;
        try {
          // Before the load has ended the window goes without a save and without a word: the
          // board in use is not the file's, and writing it would put it in the file's place.
          if (loadedNow.current) {
            await save();
            // An edit made while the closing save was being written, with saving working.
            if (shown.current.notSaved === null && unsavedChanges()) await save();
            hold = !shown.current.closeHeld && unsavedChanges();
          }
        } catch {
          // Nothing may keep a close request from ending in a destroy or in the notice.
        }
        if (hold) {
          show({ closeHeld: true });
          return;
        }
        // A failed destroy leaves the window open; the next close request tries again.
        await host.destroyWindow().catch(() => {});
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
  }, [host, save, show, unsavedChanges]);

  useEffect(() => {
    if (!loaded) return;
    const timer = setTimeout(() => void save(), SAVE_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [loaded, appTitle, items, theme, rowScale, dropShadowsEnabled, saveRound, save]);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      if (retryTimer.current !== null) clearTimeout(retryTimer.current);
    };
  }, []);

  return status;
}
