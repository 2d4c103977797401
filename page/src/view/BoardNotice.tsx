import { KeptBecause, type BoardFileStatus, type KeptCopy } from "../boardfile";

function keptSentence({ name, because }: KeptCopy): string {
  switch (because) {
    case KeptBecause.Repaired:
      return `The board file was repaired; the original is kept beside it as ${name}.`;
    case KeptBecause.Unusable:
      return `The board file could not be used; the original is kept beside it as ${name}.`;
  }
}

/** The line under the toolbar that tells what happened to the board file; nothing when all is well. */
export function BoardNotice({ status }: { status: BoardFileStatus }) {
  const { notSaved, kept, unsaved, closeHeld } = status;
  if (notSaved === null && kept === null && unsaved === null && !closeHeld) return null;
  return (
    <div className="board-notice" role="alert">
      {notSaved !== null && (
        <p className="board-notice-error">Changes are not being saved: {notSaved}.</p>
      )}
      {closeHeld && (
        <p className="board-notice-error">
          The window stayed open: closing it again discards the changes that are not saved.
        </p>
      )}
      {unsaved !== null && (
        <p>
          The board file could be read again and is shown; the changes made meanwhile are kept
          beside it as {unsaved}.
        </p>
      )}
      {kept !== null && <p>{keptSentence(kept)}</p>}
    </div>
  );
}
