import { memo, useCallback } from "react";
import type { BoardGroup } from "../model";
import { ColorPalette } from "./ColorPalette";
import { renderRow } from "./RowView";
import { colorButtonStyle, groupTitleColor, tintStyle } from "./colors";
import { ChevronIcon, CrossIcon, GripIcon, PencilIcon, ThreeDotsIcon } from "./icons";
import type { BoardActions, ItemViewState } from "./types";

export interface GroupViewProps {
  readonly group: BoardGroup;
  readonly containerId: string;
  /** 0 for a group in the root list, one more for each enclosing group. */
  readonly depth: number;
  readonly state: ItemViewState;
  /** The state each child is drawn with, where it is not `state` (edit mode reaching a large group). */
  readonly childState?: (id: string) => ItemViewState;
  readonly actions: BoardActions;
}

function cls(...names: (string | false | null | undefined)[]) {
  return names.filter(Boolean).join(" ");
}

function GroupViewInner(props: GroupViewProps) {
  if (props.group.id === props.state.draggingId) return null;
  return <GroupBox {...props} />;
}

/**
 * A change inside one group makes every group record anew, but a group whose own fields and
 * children list are unchanged draws the same; skipping it keeps a keystroke in one row from
 * walking every row of the board.
 */
function sameGroupView(a: GroupViewProps, b: GroupViewProps): boolean {
  const g = a.group;
  const h = b.group;
  return (
    a.containerId === b.containerId &&
    a.depth === b.depth &&
    a.state === b.state &&
    a.childState === b.childState &&
    a.actions === b.actions &&
    (g === h ||
      (g.id === h.id &&
        g.title === h.title &&
        g.color === h.color &&
        g.collapsed === h.collapsed &&
        g.children === h.children))
  );
}

/** Draws one group with its header and, unless collapsed, its children; nothing while dragged. */
export const GroupView = memo(GroupViewInner, sameGroupView);

function GroupBox({ group, containerId, depth, state, childState, actions }: GroupViewProps) {
  const register = useCallback(
    (element: HTMLDivElement | null) =>
      actions.registerGroupElement(containerId, group.id, element),
    [actions, containerId, group.id],
  );
  const { editMode } = state;
  const hasChildren = group.children.length > 0;
  const actionsOpen = state.actionsMenuFor === group.id;
  const colorOpen = state.colorMenuFor === group.id;
  const titleColor = groupTitleColor(group.color);

  return (
    <div
      ref={register}
      className={cls("group-box", !hasChildren && "empty", editMode && "editable")}
      data-kind="group"
      style={tintStyle(group.color)}
    >
      <div className="group-header">
        {editMode && (
          <span
            className="drag-handle"
            title="Drag to reorder"
            onPointerDown={(event) => actions.startDrag(event, group.id, "group")}
          >
            <GripIcon size={14} />
          </span>
        )}
        {hasChildren && (
          <button
            type="button"
            className={cls("icon-button group-collapse", group.collapsed && "collapsed")}
            title={group.collapsed ? "Expand group" : "Collapse group"}
            aria-label={group.collapsed ? "Expand group" : "Collapse group"}
            onClick={() => actions.toggleCollapsed(group.id)}
          >
            <ChevronIcon size={14} />
          </button>
        )}
        <input
          className="group-title"
          dir="auto"
          type="text"
          placeholder="Group"
          style={titleColor ? { color: titleColor } : undefined}
          value={group.title}
          readOnly={!editMode}
          tabIndex={editMode ? 0 : -1}
          onChange={(event) => actions.patchGroup(group.id, { title: event.target.value })}
        />
        {!hasChildren && editMode && (
          <span className="group-hint">
            {depth === 0 ? "Drag rows or groups here" : "Drag rows here"}
          </span>
        )}
        {!editMode && (
          <button
            type="button"
            className="icon-button group-edit-hover"
            title="Edit"
            aria-label="Edit"
            onClick={() => actions.enterEditMode()}
          >
            <PencilIcon size={14} />
          </button>
        )}
        {editMode && (
          <div className={cls("group-actions-wrap", actionsOpen && "popover-open")}>
            <button
              type="button"
              className={cls("icon-button group-actions-toggle", actionsOpen && "active")}
              title="More actions"
              aria-label="More actions"
              onClick={() => actions.toggleActionsMenu(group.id)}
            >
              <ThreeDotsIcon size={14} />
            </button>
            {actionsOpen && (
              <div className="group-actions-menu">
                <div className="group-color-wrap">
                  <button
                    type="button"
                    className="icon-button group-color-button"
                    title="Change group color"
                    aria-label="Change group color"
                    style={colorButtonStyle(group.color)}
                    onClick={() => actions.toggleColorMenu(group.id)}
                  />
                  {colorOpen && (
                    <ColorPalette
                      target="group"
                      allowNone={false}
                      onPick={(color) => {
                        if (color !== null) actions.patchGroup(group.id, { color });
                        actions.closeColorMenu();
                      }}
                    />
                  )}
                </div>
                <button
                  type="button"
                  className="icon-button group-remove"
                  title="Remove group"
                  aria-label="Remove group"
                  onClick={() => actions.removeGroup(group.id)}
                >
                  <CrossIcon size={14} />
                </button>
              </div>
            )}
          </div>
        )}
      </div>
      {hasChildren && !group.collapsed && (
        <div className="group-body">
          {group.children.map((item) =>
            item.kind === "row" ? (
              renderRow(item.row, group.id, childState?.(item.row.id) ?? state, actions)
            ) : (
              <GroupView
                key={item.group.id}
                group={item.group}
                containerId={group.id}
                depth={depth + 1}
                state={childState?.(item.group.id) ?? state}
                actions={actions}
              />
            ),
          )}
        </div>
      )}
    </div>
  );
}
