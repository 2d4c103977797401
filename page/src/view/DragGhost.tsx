import type { BoardGroup, BoardRow } from "../model";
import { ChainLinkIcon, CheckMarkIcon, ChevronIcon, GripIcon } from "./icons";
import { autoGrowTextarea } from "./RowView";
import { titleWidthCh, useTitleFieldWidth } from "./titleWidth";

// The drag ghosts: read-only copies, without the item's colour, that follow the pointer in
// place of the dragged item. Fields are inert: read-only and out of the tab order.

function GhostHandle() {
  return (
    <span className="drag-handle" title="Drag to reorder">
      <GripIcon size={14} />
    </span>
  );
}

export function RowGhost({ row, top }: { row: BoardRow; top: number }) {
  const done = row.type === "checklist" && row.checked;
  const titleRef = useTitleFieldWidth(row.title);
  return (
    <div
      className={row.type === "checklist" ? "row-item dragging checklist" : "row-item dragging"}
      style={{ top }}
    >
      <GhostHandle />
      {row.type === "full" && (
        <>
          <input
            ref={titleRef}
            className="row-title"
            dir="auto"
            type="text"
            placeholder="Title"
            style={{ width: `${titleWidthCh(row.title)}ch` }}
            value={row.title}
            readOnly
            tabIndex={-1}
          />
          <div className="row-divider" />
        </>
      )}
      {row.type === "link" && (
        <input
          className="row-title row-title-link"
          dir="auto"
          type="text"
          placeholder="Link title"
          value={row.title}
          readOnly
          tabIndex={-1}
        />
      )}
      {row.type === "checklist" && (
        <span className={done ? "check-toggle checked" : "check-toggle"}>
          {done && <CheckMarkIcon size={12} strokeWidth={3} />}
        </span>
      )}
      {row.type === "note" && (
        <textarea
          className="row-text row-note-text"
          dir="auto"
          rows={1}
          placeholder="Note..."
          value={row.text}
          readOnly
          tabIndex={-1}
          ref={(element) => {
            if (element) autoGrowTextarea(element);
          }}
        />
      )}
      {(row.type === "full" || row.type === "checklist") && (
        <input
          className={done ? "row-text checked-text" : "row-text"}
          dir="auto"
          type="text"
          placeholder={row.type === "full" ? "Text..." : "Checklist item..."}
          value={row.text}
          readOnly
          tabIndex={-1}
        />
      )}
      {row.type === "link" && (
        <span className="icon-button link-button">
          <ChainLinkIcon size={16} />
        </span>
      )}
    </div>
  );
}

export function GroupGhost({ group, top }: { group: BoardGroup; top: number }) {
  return (
    <div className="group-box dragging" style={{ top }}>
      <div className="group-header">
        <GhostHandle />
        {group.children.length > 0 && (
          <span
            className={
              group.collapsed
                ? "icon-button group-collapse collapsed"
                : "icon-button group-collapse"
            }
          >
            <ChevronIcon size={14} />
          </span>
        )}
        <input
          className="group-title"
          dir="auto"
          type="text"
          placeholder="Group"
          value={group.title}
          readOnly
          tabIndex={-1}
        />
      </div>
    </div>
  );
}
