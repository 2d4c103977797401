import { useEffect, useLayoutEffect, useMemo, useRef, type CSSProperties } from "react";
import { useBoardFile } from "../boardfile";
import { useDrag, useMoveAnimation, type ElementRegistry } from "../drag";
import { ROOT_CONTAINER_ID, findGroup, findRow, type AppData } from "../model";
import { GroupGhost, RowGhost } from "./DragGhost";
import { BoardNotice } from "./BoardNotice";
import { GroupView } from "./GroupView";
import { stateForGroup, stateForRows } from "./groupState";
import { fitDueNotes } from "./noteHeight";
import { RowChunk, renderRow } from "./RowView";
import { chunkRootItems } from "./rowChunks";
import { Toolbar } from "./Toolbar";
import { useBoardHistory } from "../history";
import { boardHost, type BoardHost } from "../host";
import type { ItemViewState } from "./types";
import { useBoardActions } from "./useBoardActions";
import { useBoardViewState } from "./useBoardViewState";
import { useDrawnItems } from "./useDrawnItems";
import { rowListEntries, useFarItems } from "./useFarItems";
import { useModeSwitch } from "./useModeSwitch";
import { useOutsidePress } from "./useOutsidePress";

const SETTINGS_BOUNDARY = ["settings-menu-wrap"];
const COLOR_BOUNDARY = ["group-color-wrap", "row-color-wrap"];
const ACTIONS_BOUNDARY = ["row-actions-wrap", "group-actions-wrap"];
const LINK_BOUNDARY = ["link-wrap"];
const ADD_MENU_BOUNDARY = ["add-menu-wrap"];

export function EmptyState() {
  return (
    <div className="empty-state">
      No rows yet. Click the <strong>+</strong> button to add one.
    </div>
  );
}

export interface BoardViewProps {
  /** Starting values of the saved members in place of the defaults (tests and benchmarks). */
  readonly initial?: Partial<AppData>;
  /** The host the page talks to; the same object for the life of the view. */
  readonly host?: BoardHost;
}

/** The page's one component: the toolbar above the scrolling row list, and all the state. */
export function BoardView({ initial, host = boardHost }: BoardViewProps) {
  const board = useBoardViewState(initial);
  const boardFile = useBoardFile(board, board, host);
  const rowListRef = useRef<HTMLElement>(null);
  const registry = useRef<ElementRegistry>({
    itemElementsByContainer: new Map(),
    groupElements: new Map(),
  }).current;
  const pendingFocusRowId = useRef<string | null>(null);
  const drag = useDrag(board, registry, rowListRef);
  const actions = useBoardActions(board, registry, pendingFocusRowId, drag, host);
  // The rows' layout effects, which mark the notes whose text changed, run before this one; the
  // notes get their heights here, before the move animation measures, so that the rows below a
  // note that grew slide down rather than jump.
  useLayoutEffect(fitDueNotes);
  useMoveAnimation(board.items, board.draggingId, registry, rowListRef);

  const { setAppTitle, setItems } = board;
  useBoardHistory({
    loaded: board.loaded,
    taken: boardFile.taken,
    appTitle: board.appTitle,
    items: board.items,
    restore: (snapshot) => {
      setAppTitle(snapshot.appTitle);
      setItems(snapshot.items);
    },
  });

  const {
    items,
    theme,
    editMode,
    draggingId,
    actionsMenuFor,
    colorMenuFor,
    linkDraft,
    copiedRowId,
    linkErrorRowId,
    setSettingsOpen,
    setColorMenuFor,
    setActionsMenuFor,
    setLinkDraft,
    setAddMenuOpen,
  } = board;

  useOutsidePress(board.settingsOpen ? "settings" : null, SETTINGS_BOUNDARY, () =>
    setSettingsOpen(false),
  );
  useOutsidePress(colorMenuFor, COLOR_BOUNDARY, () => setColorMenuFor(null));
  useOutsidePress(actionsMenuFor, ACTIONS_BOUNDARY, () => {
    setActionsMenuFor(null);
    setColorMenuFor(null);
  });
  useOutsidePress(linkDraft ? linkDraft.rowId : null, LINK_BOUNDARY, () => setLinkDraft(null));
  useOutsidePress(board.addMenuOpen ? "add" : null, ADD_MENU_BOUNDARY, () => setAddMenuOpen(false));

  useEffect(() => {
    document.documentElement.setAttribute("data-theme", theme);
  }, [theme]);

  useEffect(() => {
    const rowId = pendingFocusRowId.current;
    pendingFocusRowId.current = null;
    if (rowId === null) return;
    for (const elements of registry.itemElementsByContainer.values()) {
      const element = elements.get(rowId);
      if (element) {
        element.querySelector<HTMLElement>(".row-text")?.focus();
        return;
      }
    }
  }, [items, registry]);

  const itemState = useMemo<ItemViewState>(
    () => ({
      editMode,
      draggingId,
      actionsMenuFor,
      colorMenuFor,
      linkDraft,
      copiedRowId,
      linkErrorRowId,
    }),
    [editMode, draggingId, actionsMenuFor, colorMenuFor, linkDraft, copiedRowId, linkErrorRowId],
  );

  let ghost = null;
  if (draggingId !== null) {
    const top = board.dragTop ?? 0;
    const row = findRow(items, draggingId);
    const group = row ? undefined : findGroup(items, draggingId);
    if (row) ghost = <RowGhost row={row} top={top} />;
    else if (group) ghost = <GroupGhost group={group} top={top} />;
  }

  const rowListStyle = { "--row-scale": board.rowScale } as CSSProperties;
  const drawn = useDrawnItems(items, board.loaded);
  const drawnItems = drawn === items.length ? items : items.slice(0, drawn);
  const listElements = (containerId: string) => registry.itemElementsByContainer.get(containerId);
  const modes = useModeSwitch(items, itemState, listElements, rowListRef);
  useFarItems(rowListRef, () => rowListEntries(rowListRef.current));
  const chunkHeads = useRef<ReadonlySet<string>>(new Set());
  const chunked = chunkRootItems(drawnItems, chunkHeads.current);
  useLayoutEffect(() => {
    chunkHeads.current = chunked.heads;
  });

  return (
    // Until the load has ended the board shown is not the file's: it takes no edits, so that
    // nothing typed is replaced by the file's board without a word.
    <main className="app" inert={!board.loaded} aria-busy={!board.loaded}>
      <Toolbar
        appTitle={board.appTitle}
        editMode={editMode}
        keepOnTop={board.keepOnTop}
        addMenuOpen={board.addMenuOpen}
        settingsOpen={board.settingsOpen}
        theme={theme}
        dropShadowsEnabled={board.dropShadowsEnabled}
        rowScale={board.rowScale}
        onTitleChange={board.setAppTitle}
        onTogglePin={actions.toggleAlwaysOnTop}
        onToggleEdit={actions.toggleEditMode}
        onToggleAddMenu={actions.toggleAddMenu}
        onToggleSettings={actions.toggleSettings}
        onAddRow={actions.addRow}
        onAddGroup={actions.addGroup}
        onThemeChange={board.setTheme}
        onDropShadowsChange={board.setDropShadowsEnabled}
        onRowScaleChange={board.setRowScale}
      />
      <BoardNotice notice={boardFile.notice} />
      <section
        ref={rowListRef}
        className={board.dropShadowsEnabled ? "row-list shadows-enabled" : "row-list"}
        style={rowListStyle}
      >
        {chunked.entries.map((entry) => {
          if (entry.kind === "chunk") {
            const { rows } = entry;
            const state = modes.all
              ? stateForRows(modes.all, rows)
              : rows.map((row) => modes.of(row.id));
            return (
              <RowChunk key={`chunk:${entry.key}`} rows={rows} state={state} actions={actions} />
            );
          }
          const { item } = entry;
          return item.kind === "row" ? (
            renderRow(item.row, ROOT_CONTAINER_ID, modes.of(item.row.id), actions)
          ) : (
            <GroupView
              key={item.group.id}
              group={item.group}
              containerId={ROOT_CONTAINER_ID}
              depth={0}
              state={stateForGroup(modes.of(item.group.id), item.group)}
              childState={modes.childrenStepped(item.group.id) ? modes.of : undefined}
              actions={actions}
            />
          );
        })}
        {ghost}
        {items.length === 0 && <EmptyState />}
      </section>
    </main>
  );
}
