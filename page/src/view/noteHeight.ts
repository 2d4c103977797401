// Notes show all their lines: a note's text area is as tall as its text, and its text wraps at
// its width, so its height is set again whenever either changes. Heights are set for all notes
// due at once (every "auto" first, then every read, then every height), so a change that reaches
// every note of a large board costs two layouts rather than two per note.

const due = new Set<HTMLTextAreaElement>();
/** The width at which each note's height was last set. */
const fittedWidth = new WeakMap<Element, number>();
let flushQueued = false;
let taskQueued = false;
let observer: ResizeObserver | null | undefined;

function fitDue() {
  flushQueued = false;
  const notes = [...due].filter((note) => note.isConnected);
  due.clear();
  if (notes.length === 0) return;
  // Taking every height away for a moment can shorten the list below where it is scrolled to.
  const lists = new Map<Element, number>();
  for (const note of notes) {
    const list = note.closest(".row-list");
    if (list && !lists.has(list)) lists.set(list, list.scrollTop);
  }
  for (const note of notes) note.style.height = "auto";
  const sizes = notes.map((note) => [note.scrollHeight, note.clientWidth] as const);
  notes.forEach((note, index) => {
    note.style.height = `${sizes[index][0]}px`;
    fittedWidth.set(note, sizes[index][1]);
  });
  for (const [list, top] of lists) {
    if (list.scrollTop !== top) list.scrollTop = top;
  }
}

/** Sets the height of every note that is due now, rather than in the queued pass. */
export function fitDueNotes() {
  if (due.size > 0) fitDue();
}

/** Sets the note's height before the page is next painted, with every other note due. */
export function fitNoteHeight(note: HTMLTextAreaElement) {
  due.add(note);
  if (flushQueued) return;
  flushQueued = true;
  // After the render that asked has been committed, before it is painted.
  queueMicrotask(fitDue);
}

function widthObserver(): ResizeObserver | null {
  if (observer === undefined) {
    observer =
      typeof ResizeObserver === "function"
        ? new ResizeObserver((entries) => {
            for (const { target } of entries) {
              if (fittedWidth.get(target) !== target.clientWidth) {
                due.add(target as HTMLTextAreaElement);
              }
            }
            // Heights set inside the observer's callback would be sizes it has to report again in
            // the same frame, so they are set in a task of their own right after it. (Not in the
            // next animation frame: the view may hold that back for half a second.)
            if (due.size > 0 && !taskQueued) {
              taskQueued = true;
              setTimeout(() => {
                taskQueued = false;
                fitDue();
              }, 0);
            }
          })
        : null;
  }
  return observer;
}

/**
 * Sets the note's height again whenever its width changes, whatever changed it (the window, edit
 * mode, the row size); returns the function that stops it.
 */
export function watchNoteWidth(note: HTMLTextAreaElement): () => void {
  const widths = widthObserver();
  widths?.observe(note);
  return () => {
    widths?.unobserve(note);
    due.delete(note);
  };
}
