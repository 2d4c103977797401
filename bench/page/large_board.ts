// The boards the page benchmarks measure: groups of full and checklist rows,
// then rows outside any group, numbered "Section 1" onwards.
import type { BoardItem } from "../../page/src/model";

function benchRow(n: number): BoardItem {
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

export function benchBoard(groups: number, rowsPerGroup: number, looseRows = 0): BoardItem[] {
  const items: BoardItem[] = [];
  let n = 0;
  for (let g = 0; g < groups; g++) {
    items.push({
      kind: "group",
      group: {
        id: crypto.randomUUID(),
        title: `Group ${g + 1}`,
        color: "#3b82f6",
        collapsed: false,
        children: Array.from({ length: rowsPerGroup }, () => benchRow(++n)),
      },
    });
  }
  for (let r = 0; r < looseRows; r++) items.push(benchRow(++n));
  return items;
}
