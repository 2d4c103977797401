import { useState } from "react";
import { defaultBoard } from "../model";
import type { AppData, BoardItem, Theme } from "../model";
import type { LinkDraft } from "./types";

/**
 * Every piece of the board view's state, with its setter. Saved members (title, items and the
 * three settings) come first; the rest lives only as long as the page, so every start begins
 * in view mode, unpinned, with every popover closed.
 *
 * `initial` replaces the saved members' starting values; the page gives none and starts
 * from the default board, which the load may then replace.
 */
export function useBoardViewState(initial: Partial<AppData> = {}) {
  const [appTitle, setAppTitle] = useState(initial.appTitle ?? "Title");
  const [items, setItems] = useState<readonly BoardItem[]>(initial.items ?? defaultBoard);
  const [theme, setTheme] = useState<Theme>(initial.theme ?? "light");
  const [rowScale, setRowScale] = useState(initial.rowScale ?? 1);
  const [dropShadowsEnabled, setDropShadowsEnabled] = useState(initial.dropShadowsEnabled ?? false);

  const [editMode, setEditMode] = useState(false);
  const [keepOnTop, setKeepOnTop] = useState(false);
  const [addMenuOpen, setAddMenuOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [actionsMenuFor, setActionsMenuFor] = useState<string | null>(null);
  const [colorMenuFor, setColorMenuFor] = useState<string | null>(null);
  const [linkDraft, setLinkDraft] = useState<LinkDraft | null>(null);
  const [copiedRowId, setCopiedRowId] = useState<string | null>(null);
  const [linkErrorRowId, setLinkErrorRowId] = useState<string | null>(null);
  const [draggingId, setDraggingId] = useState<string | null>(null);
  const [dragTop, setDragTop] = useState<number | null>(null);
  const [loaded, setLoaded] = useState(false);

  return {
    appTitle,
    setAppTitle,
    items,
    setItems,
    theme,
    setTheme,
    rowScale,
    setRowScale,
    dropShadowsEnabled,
    setDropShadowsEnabled,
    editMode,
    setEditMode,
    keepOnTop,
    setKeepOnTop,
    addMenuOpen,
    setAddMenuOpen,
    settingsOpen,
    setSettingsOpen,
    actionsMenuFor,
    setActionsMenuFor,
    colorMenuFor,
    setColorMenuFor,
    linkDraft,
    setLinkDraft,
    copiedRowId,
    setCopiedRowId,
    linkErrorRowId,
    setLinkErrorRowId,
    draggingId,
    setDraggingId,
    dragTop,
    setDragTop,
    loaded,
    setLoaded,
  };
}

export type BoardViewState = ReturnType<typeof useBoardViewState>;
