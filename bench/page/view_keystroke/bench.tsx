// In the browser: two board views side by side, one of 10 rows and one of 2,000 rows in 50
// groups. Each keystroke sets one row's text through its input event and times it to the end
// of the commit it causes, as the React profiler reports it.
import { Profiler } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import type { BoardItem } from "../../../page/src/model";
import { BoardView } from "../../../page/src/view/BoardView";
import "../../../page/src/styles.css";

function fullRow(n: number): BoardItem {
  return {
    kind: "row",
    row: {
      id: crypto.randomUUID(),
      type: n % 4 === 1 ? "checklist" : "full",
      title: `Section ${n}`,
      text: "Placeholder content for this row...",
      checked: false,
      color: null,
      linkKind: "url",
    },
  };
}

function board(groups: number, rowsPerGroup: number, looseRows: number): BoardItem[] {
  const items: BoardItem[] = [];
  let n = 0;
  for (let g = 0; g < groups; g++) {
    const children = Array.from({ length: rowsPerGroup }, () => fullRow(++n));
    items.push({
      kind: "group",
      group: {
        id: crypto.randomUUID(),
        title: `Group ${g + 1}`,
        color: "#3b82f6",
        collapsed: false,
        children,
      },
    });
  }
  for (let r = 0; r < looseRows; r++) items.push(fullRow(++n));
  return items;
}

const commitEnd: Record<string, number> = {};

function mount(id: string, items: BoardItem[]) {
  createRoot(document.getElementById(id)!).render(
    <Profiler
      id={id}
      onRender={() => {
        commitEnd[id] = performance.now();
      }}
    >
      <BoardView initial={{ items }} />
    </Profiler>,
  );
}

const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;

function keystroke(id: string, input: HTMLInputElement, char: string): number {
  const start = performance.now();
  delete commitEnd[id];
  // The input event is a discrete one: React renders and commits its update before the
  // surrounding flushSync returns.
  flushSync(() => {
    setValue.call(input, input.value + char);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
  const end = commitEnd[id];
  if (end === undefined) throw new Error(`no commit after a keystroke in ${id}`);
  return end - start;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

declare global {
  interface Window {
    runKeystrokeBench(rounds: number): Promise<Record<string, number>>;
  }
}

window.runKeystrokeBench = async (rounds) => {
  mount("small", board(0, 0, 10));
  mount("large", board(50, 40, 0));
  await new Promise((resolve) => setTimeout(resolve, 500));
  for (const id of ["small", "large"]) {
    const toggle = document.querySelector<HTMLButtonElement>(`#${id} [aria-label="Edit rows"]`)!;
    flushSync(() => toggle.click());
  }
  const target = (id: string) => {
    const fields = document.querySelectorAll<HTMLInputElement>(`#${id} .row-item .row-text`);
    return fields[Math.floor(fields.length / 2)];
  };
  const small: number[] = [];
  const large: number[] = [];
  for (let i = 0; i < rounds; i++) {
    // Alternate, so both boards see the same machine load.
    small.push(keystroke("small", target("small"), "x"));
    large.push(keystroke("large", target("large"), "x"));
    if (i % 20 === 19) await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return {
    rows_small: document.querySelectorAll("#small .row-item").length,
    rows_large: document.querySelectorAll("#large .row-item").length,
    median_small_ms: median(small),
    median_large_ms: median(large),
    ratio: median(large) / median(small),
  };
};
