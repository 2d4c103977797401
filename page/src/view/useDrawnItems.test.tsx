import { act, screen } from "@testing-library/react";
import { renderBoard } from "../test/renderBoard";
import { group, titledRow } from "../test/boards";
import { FIRST_ROWS } from "./useDrawnItems";

// 30 groups of 10 rows r1 ... r300, then a row outside any group.
const items = [
  ...Array.from({ length: 30 }, (_, g) =>
    group(
      `g${g + 1}`,
      Array.from({ length: 10 }, (_, r) => titledRow(`r${g * 10 + r + 1}`)),
    ),
  ),
  titledRow("r301"),
];
const ids = Array.from({ length: 301 }, (_, i) => `r${i + 1}`);

function drawnTitles(container: HTMLElement): string[] {
  return [...container.querySelectorAll<HTMLInputElement>(".row-item .row-title")].map(
    (field) => field.value,
  );
}

describe("a large board drawn in steps", () => {
  it("draws the loaded board's first rows at once, then the rest in order, then what is added", async () => {
    vi.useFakeTimers();
    const { container, user } = renderBoard({
      files: { "app-data.json": JSON.stringify({ items }) },
    });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    // The load has ended: the first rows' groups are drawn, nothing after them yet.
    expect(drawnTitles(container)).toEqual(ids.slice(0, FIRST_ROWS));

    // Each step is a task of its own, set off after the step before has been drawn.
    for (let step = 0; step < 10; step++) {
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1);
      });
    }
    expect(drawnTitles(container)).toEqual(ids);

    // Drawn in full, a board draws the rows added to it at once.
    await user.click(screen.getByRole("button", { name: "Add" }));
    await user.click(screen.getByRole("button", { name: "Add row with title and text" }));
    expect(drawnTitles(container)).toHaveLength(302);
  });
});
