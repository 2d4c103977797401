import type { BoardFileNotice, KeptCopy } from "../boardfile";

function keptSentence({ name, because }: KeptCopy): string {
  switch (because) {
    case "repaired":
      return `The board file was repaired; the original is kept beside it as ${name}.`;
    case "unusable":
      return `The board file could not be used; the original is kept beside it as ${name}.`;
    case "found":
      return `The board file was changed by another program; it is kept as found beside it as ${name}.`;
  }
}

const CLOSE_HELD: Record<NonNullable<BoardFileNotice["closeHeld"]>, string> = {
  unsaved: "The window stayed open: closing it again discards the changes that are not saved.",
  silent:
    "The disk is not answering: closing the window again discards the changes that are not saved.",
  aside: "The window stayed open to show where the changes went: closing it again closes it.",
};

/** The line under the toolbar that tells what happened to the board file; nothing when all is well. */
export function BoardNotice({ notice }: { notice: BoardFileNotice }) {
  const { notSaved, closeHeld, unsaved, kept } = notice;
  if (notSaved === null && closeHeld === null && unsaved === null && kept.length === 0) return null;
  return (
    <div className="board-notice" role="alert">
      {notSaved !== null && (
        <p className="board-notice-error">Changes are not being saved: {notSaved}.</p>
      )}
      {closeHeld !== null && <p className="board-notice-error">{CLOSE_HELD[closeHeld]}</p>}
      {unsaved !== null && (
        <p>
          The board file could be read again and is shown; the changes made meanwhile are kept
          beside it as {unsaved}.
        </p>
      )}
      {kept.map((copy) => (
        <p key={copy.name}>{keptSentence(copy)}</p>
      ))}
    </div>
  );
}
