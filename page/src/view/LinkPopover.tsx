import type { BoardActions, LinkDraft } from "./types";
import { CheckMarkIcon } from "./icons";

const PLACEHOLDERS = {
  url: "https://example.com",
  file: "C:\\path\\to\\file",
} as const;

interface LinkPopoverProps {
  readonly draft: LinkDraft;
  readonly actions: BoardActions;
}

/** The link editor: the kind choice, the target's text and the confirm button. */
export function LinkPopover({ draft, actions }: LinkPopoverProps) {
  return (
    <div className="link-popover">
      <div className="link-type-toggle">
        <button
          type="button"
          className={draft.linkKind === "url" ? "link-type-option active" : "link-type-option"}
          title="URL"
          onClick={() => actions.setLinkDraftKind("url")}
        >
          URL
        </button>
        <button
          type="button"
          className={draft.linkKind === "file" ? "link-type-option active" : "link-type-option"}
          title="File"
          onClick={() => actions.setLinkDraftKind("file")}
        >
          File
        </button>
      </div>
      <div className="link-input-row">
        <input
          className="link-input"
          dir="auto"
          type="text"
          value={draft.value}
          placeholder={PLACEHOLDERS[draft.linkKind]}
          autoFocus
          onChange={(event) => actions.setLinkDraftValue(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              actions.confirmLinkEditor();
            }
          }}
        />
        <button
          type="button"
          className="icon-button link-confirm"
          title="Confirm"
          aria-label="Confirm link"
          onClick={() => actions.confirmLinkEditor()}
        >
          <CheckMarkIcon size={14} />
        </button>
      </div>
    </div>
  );
}
