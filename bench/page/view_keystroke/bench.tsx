// In the browser: one board view, of 10 rows or of 2,000 rows in 50 groups. Each keystroke
// adds a character to one row's text through its input event and is timed to the end of the
// commit it causes, as the React profiler reports it, together with the part of that time
// that went into rendering components (the rest is the commit with its effects: the move
// animation's check of what moved, history, save scheduling).
import { Profiler } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import { countRows, type BoardItem } from "../../../page/src/model";
import { benchBoard } from "../large_board";
import { BoardView } from "../../../page/src/view/BoardView";
import "../../../page/src/styles.css";

let commitEnd: number | undefined;
let renderTime = 0;

function mount(items: BoardItem[]) {
  createRoot(document.getElementById("root")!).render(
    <Profiler
      id="board"
      onRender={(_id, _phase, actualDuration) => {
        commitEnd = performance.now();
        renderTime = actualDuration;
      }}
    >
      <BoardView initial={{ items }} />
    </Profiler>,
  );
}

const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;

/** Time to the end of the commit, and the part of it that rendering components took. */
function keystroke(input: HTMLInputElement): [number, number] {
  const start = performance.now();
  commitEnd = undefined;
  // React renders and commits the input event's update, effects included, before flushSync
  // returns.
  flushSync(() => {
    setValue.call(input, input.value + "x");
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
  if (commitEnd === undefined) throw new Error("no commit after a keystroke");
  return [commitEnd - start, renderTime];
}

declare global {
  interface Window {
    mountBoard(size: "small" | "large"): Promise<number>;
    runKeystrokes(rounds: number): [number, number][];
  }
}

let target: HTMLInputElement | undefined;

window.mountBoard = async (size) => {
  const items = size === "small" ? benchBoard(0, 0, 10) : benchBoard(50, 40);
  mount(items);
  // Let the load at start settle before the board goes into edit mode.
  await new Promise((resolve) => setTimeout(resolve, 500));
  // A large board is drawn in steps; the benchmark starts once every row is there.
  while (document.querySelectorAll(".row-item").length < countRows(items)) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  flushSync(() => document.querySelector<HTMLButtonElement>('[aria-label="Edit rows"]')!.click());
  const fields = document.querySelectorAll<HTMLInputElement>(".row-item .row-text");
  target = fields[Math.floor(fields.length / 2)];
  return document.querySelectorAll(".row-item").length;
};

window.runKeystrokes = (rounds) => Array.from({ length: rounds }, () => keystroke(target!));
