import { KeptBecause, type BoardFileStatus, type KeptCopy } from "../boardfile";

function keptSentence({ name, because }: KeptCopy): string {
  switch (because) {
    case KeptBecause.Repaired:
      return `The board file was repaired; the original is kept beside it as ${name}.`;
    case KeptBecause.Unusable:
      return `The board file could not be used; the original is kept beside it as ${name}.`;
    case KeptBecause.Unread:
      return `The board file could not be read at start; it is kept beside it as ${name}.`;
  }
}

/** The line under the toolbar that tells what happened to the board file; nothing when all is well. */
export function BoardNotice({ status }: { status: BoardFileStatus }) {
  if (status.notSaved === null && status.kept === null) return null;
  return (
    <div className="board-notice" role="alert">
      {status.notSaved !== null && (
        <p className="board-notice-error">Changes are not being saved: {status.notSaved}.</p>
      )}
      {status.kept !== null && <p>{keptSentence(status.kept)}</p>}
    </div>
  );
}
