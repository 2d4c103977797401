import type { RowType } from "../model";
import {
  ChainLinkIcon,
  CheckMarkIcon,
  GearIcon,
  NewChecklistIcon,
  NewGroupIcon,
  NewNoteIcon,
  NewRowIcon,
  PencilOverLineIcon,
  PinIcon,
  PlusIcon,
} from "./icons";
import { SettingsPanel, type SettingsPanelProps } from "./SettingsPanel";
import { titleWidthCh, useTitleFieldWidth } from "./titleWidth";

export interface ToolbarProps extends SettingsPanelProps {
  readonly appTitle: string;
  readonly editMode: boolean;
  readonly keepOnTop: boolean;
  readonly addMenuOpen: boolean;
  readonly settingsOpen: boolean;
  readonly onTitleChange: (title: string) => void;
  readonly onTogglePin: () => void;
  readonly onToggleEdit: () => void;
  readonly onToggleAddMenu: () => void;
  readonly onToggleSettings: () => void;
  readonly onAddRow: (type: RowType) => void;
  readonly onAddGroup: () => void;
}

function cls(...names: (string | false)[]) {
  return names.filter(Boolean).join(" ");
}

export function Toolbar(props: ToolbarProps) {
  const { editMode, keepOnTop, addMenuOpen, settingsOpen } = props;
  const pinLabel = keepOnTop ? "Unpin from top" : "Keep window on top";
  const editLabel = editMode ? "Done editing" : "Edit rows";
  const titleRef = useTitleFieldWidth(props.appTitle);
  return (
    <header className="toolbar">
      <input
        ref={titleRef}
        className={cls("toolbar-title", editMode && "editable")}
        dir="auto"
        type="text"
        placeholder="Title"
        aria-label="App title"
        style={{ width: `${titleWidthCh(props.appTitle)}ch` }}
        value={props.appTitle}
        readOnly={!editMode}
        tabIndex={editMode ? 0 : -1}
        onChange={(event) => props.onTitleChange(event.target.value)}
      />
      <div className="toolbar-actions">
        <button
          type="button"
          className={cls("icon-button", keepOnTop && "active")}
          title={pinLabel}
          aria-label={pinLabel}
          onClick={props.onTogglePin}
        >
          <PinIcon size={18} />
        </button>
        <button
          type="button"
          className={cls("icon-button", editMode && "active")}
          title={editLabel}
          aria-label={editLabel}
          onClick={props.onToggleEdit}
        >
          {editMode ? <CheckMarkIcon size={18} /> : <PencilOverLineIcon size={18} />}
        </button>
        <div className="add-menu-wrap">
          <button
            type="button"
            className={cls("icon-button", addMenuOpen && "active")}
            title="Add"
            aria-label="Add"
            onClick={props.onToggleAddMenu}
          >
            <PlusIcon size={18} />
          </button>
          {addMenuOpen && <AddMenu onAddRow={props.onAddRow} onAddGroup={props.onAddGroup} />}
        </div>
        <div className="settings-menu-wrap">
          <button
            type="button"
            className={cls("icon-button", settingsOpen && "active")}
            title="Settings"
            aria-label="Settings"
            onClick={props.onToggleSettings}
          >
            <GearIcon size={18} />
          </button>
          {settingsOpen && <SettingsPanel {...props} />}
        </div>
      </div>
    </header>
  );
}

function AddMenu({
  onAddRow,
  onAddGroup,
}: {
  onAddRow: (type: RowType) => void;
  onAddGroup: () => void;
}) {
  return (
    <div className="add-menu">
      <button
        type="button"
        className="icon-button"
        title="Add row"
        aria-label="Add row with title and text"
        onClick={() => onAddRow("full")}
      >
        <NewRowIcon size={18} />
      </button>
      <button
        type="button"
        className="icon-button"
        title="Add note"
        aria-label="Add note with text only"
        onClick={() => onAddRow("note")}
      >
        <NewNoteIcon size={18} />
      </button>
      <button
        type="button"
        className="icon-button"
        title="Add checklist"
        aria-label="Add checklist item"
        onClick={() => onAddRow("checklist")}
      >
        <NewChecklistIcon size={18} />
      </button>
      <button
        type="button"
        className="icon-button"
        title="Add group"
        aria-label="Add group"
        onClick={onAddGroup}
      >
        <NewGroupIcon size={18} />
      </button>
      <button
        type="button"
        className="icon-button"
        title="Add link"
        aria-label="Add link row"
        onClick={() => onAddRow("link")}
      >
        <ChainLinkIcon size={18} />
      </button>
    </div>
  );
}
