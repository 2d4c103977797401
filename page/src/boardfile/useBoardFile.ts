import { useEffect, useRef, useState } from "react";
import type { AppData, BoardItem, Theme } from "../model";
import {
  loadAppData,
  saveNow,
  secureBoardFile,
  Saving,
  type FileState,
  type KeptCopy,
} from "./boardFile";
import { boardHost, type BoardFileHost } from "../host";

/** How long after the last change the board is saved. */
export const SAVE_DEBOUNCE_MS = 500;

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
}

const ALL_WELL: BoardFileStatus = { notSaved: null, kept: null };

/**
 * Loads the board file once after the first render, saves the board `SAVE_DEBOUNCE_MS` after every
 * render that changed it (and once after the load), and saves it when the window is asked to close
 * before destroying the window. `host` must stay the same object for the life of the view.
 *
 * While saving is held (the file could not be read, or no copy of a damaged file could be made),
 * every save first tries that again, so a passing fault heals by itself.
 */
export function useBoardFile(
  state: BoardFileState,
  setters: BoardFileSetters,
  host: BoardFileHost = boardHost,
): BoardFileStatus {
  const { appTitle, items, theme, rowScale, dropShadowsEnabled, loaded } = state;
  const latestAppData = useRef<AppData>(state);
  const loadedNow = useRef(false);
  const fileState = useRef<FileState>({ saving: Saving.Allowed, kept: null });
  const [status, setStatus] = useState(ALL_WELL);
  const loadStarted = useRef(false);
  const settersNow = useRef(setters);

  // Declared first so that the effects below always see the record of this render.
  useEffect(() => {
    latestAppData.current = { appTitle, items, theme, rowScale, dropShadowsEnabled };
    loadedNow.current = loaded;
    settersNow.current = setters;
  });

  // What is shown, kept beside the state so that a save that changes nothing sets nothing.
  const shown = useRef(ALL_WELL);
  const show = useRef((notSaved: string | null, kept: KeptCopy | null) => {
    // A copy, once made, is told of for the rest of the session.
    const next = { notSaved, kept: kept ?? shown.current.kept };
    if (next.notSaved === shown.current.notSaved && next.kept === shown.current.kept) return;
    shown.current = next;
    setStatus(next);
  }).current;
  const takeFileState = useRef((file: FileState) => {
    fileState.current = file;
    if (file.saving === Saving.Held) show(file.reason, null);
    else show(null, file.kept);
  }).current;
  // Saves run one after another. Two writes of one file that overlap on the host can leave the
  // tail of the longer text behind the shorter one; each save still writes the newest record.
  const lastSave = useRef<Promise<void>>(Promise.resolve());
  const save = useRef(() => {
    lastSave.current = lastSave.current.then(async () => {
      const held = fileState.current;
      if (held.saving === Saving.Held) {
        takeFileState(await secureBoardFile(host, held.keep));
        if (fileState.current.saving === Saving.Held) return;
      }
      show(await saveNow(host, () => latestAppData.current), null);
    });
    return lastSave.current;
  }).current;

  useEffect(() => {
    // A ref rather than the effect's own lifetime: the load must run once per view, also when a
    // development build mounts the effects twice.
    if (loadStarted.current) return;
    loadStarted.current = true;
    void loadAppData(host).then((outcome) => {
      const { values } = outcome;
      takeFileState(outcome);
      const set = settersNow.current;
      // One update: these run together in one task, so the first render after the load shows
      // the loaded board with `loaded` already true.
      if (values.appTitle !== undefined) set.setAppTitle(values.appTitle);
      if (values.items !== undefined) set.setItems(values.items);
      if (values.theme !== undefined) set.setTheme(values.theme);
      if (values.rowScale !== undefined) set.setRowScale(values.rowScale);
      if (values.dropShadowsEnabled !== undefined) {
        set.setDropShadowsEnabled(values.dropShadowsEnabled);
      }
      set.setLoaded(true);
    });
  }, [host, takeFileState]);

  useEffect(() => {
    let tornDown = false;
    let unlisten: (() => void) | null = null;
    host
      .onCloseRequested(async (event) => {
        event.preventDefault();
        if (loadedNow.current) await save();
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
  }, [host, save]);

  useEffect(() => {
    if (!loaded) return;
    const timer = setTimeout(() => void save(), SAVE_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [loaded, appTitle, items, theme, rowScale, dropShadowsEnabled, save]);

  return status;
}
