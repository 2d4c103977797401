import { group, row } from "../test/boards";
import { stateForGroup, stateForRows } from "./groupState";
import type { ItemViewState } from "./types";

const plain: ItemViewState = {
  editMode: true,
  draggingId: null,
  actionsMenuFor: null,
  colorMenuFor: null,
  linkDraft: null,
  copiedRowId: null,
  linkErrorRowId: null,
};

// Group "outer" holds row "a" and group "inner", which holds row "b".
const outer = group("outer", [row("a"), group("inner", [row("b")])]).group;

describe("stateForGroup", () => {
  it.each([
    ["the dragged group itself", { draggingId: "outer" }],
    ["a dragged row inside it", { draggingId: "a" }],
    ["the actions menu of a nested group", { actionsMenuFor: "inner" }],
    ["the palette of a row inside a nested group", { colorMenuFor: "b" }],
    [
      "the link editor of a row inside it",
      { linkDraft: { rowId: "b", linkKind: "url", value: "" } },
    ],
    ["the copied mark of a row inside it", { copiedRowId: "a" }],
    ["the failed-link mark of a row inside it", { linkErrorRowId: "b" }],
  ] as const)("draws a group with the whole state when the state names %s", (_, marks) => {
    const state = { ...plain, ...marks };
    expect(stateForGroup(state, outer)).toBe(state);
  });

  it("gives groups that hold none of the named items one state object a mode", () => {
    const dragging = stateForGroup({ ...plain, draggingId: "elsewhere" }, outer);
    const copied = stateForGroup(
      { ...plain, copiedRowId: "elsewhere", actionsMenuFor: "x" },
      outer,
    );
    expect(copied).toBe(dragging);
    expect(dragging).toEqual(plain);
    const viewing = stateForGroup({ ...plain, editMode: false, copiedRowId: "elsewhere" }, outer);
    expect(viewing).toEqual({ ...plain, editMode: false });
    expect(stateForGroup({ ...plain, editMode: false }, outer)).toBe(viewing);
  });
});

describe("stateForRows", () => {
  const rows = [row("a").row, row("b").row];

  it.each([
    ["the dragged row", { draggingId: "b" }, true],
    ["the link editor of a row", { linkDraft: { rowId: "a", linkKind: "url", value: "" } }, true],
    ["the copied mark of a row", { copiedRowId: "a" }, true],
    ["only items elsewhere", { copiedRowId: "x", actionsMenuFor: "y" }, false],
    ["nothing", {}, false],
  ] as const)("draws the rows with the whole state when it names %s: %s", (_, marks, whole) => {
    const state = { ...plain, ...marks };
    const drawn = stateForRows(state, rows);
    if (whole) expect(drawn).toBe(state);
    else expect(drawn).toBe(stateForGroup({ ...plain, draggingId: "elsewhere" }, outer));
  });
});
