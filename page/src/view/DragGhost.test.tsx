import { render } from "@testing-library/react";
import type { BoardGroup, BoardRow, RowType } from "../model";
import { group, row } from "../test/boards";
import { GroupGhost, RowGhost } from "./DragGhost";

function rowOf(type: RowType, fields: Partial<BoardRow> = {}) {
  return (row("r", { type, color: "#ef4444", ...fields }) as { row: BoardRow }).row;
}

describe("drag ghosts", () => {
  it.each<[RowType, Partial<BoardRow>, string[]]>([
    ["full", {}, ["drag-handle", "row-title", "row-divider", "row-text"]],
    ["note", {}, ["drag-handle", "row-text row-note-text"]],
    [
      "checklist",
      { checked: true },
      ["drag-handle", "check-toggle checked", "row-text checked-text"],
    ],
    ["link", {}, ["drag-handle", "row-title row-title-link", "icon-button link-button"]],
  ])("copies a %s row read-only, without colour or buttons", (type, fields, parts) => {
    const { container } = render(<RowGhost row={rowOf(type, fields)} top={42} />);
    const ghost = container.firstElementChild as HTMLElement;
    expect(ghost).toHaveClass("row-item", "dragging");
    expect(ghost.classList.contains("checklist")).toBe(type === "checklist");
    expect(ghost.getAttribute("style")).toBe("top: 42px;");
    expect([...ghost.children].map((c) => c.className)).toEqual(parts);
    expect(ghost.querySelector("button")).toBeNull();
    for (const field of ghost.querySelectorAll("input, textarea")) {
      expect(field).toHaveAttribute("readonly");
      expect(field).toHaveAttribute("tabindex", "-1");
    }
  });

  it("shows a group's header alone, with the chevron only when it has children", () => {
    const of = (item: ReturnType<typeof group>) => (item as { group: BoardGroup }).group;
    const full = render(
      <GroupGhost
        group={of(group("g", [row("a")], { collapsed: true, color: "#000000" }))}
        top={0}
      />,
    );
    const ghost = full.container.firstElementChild as HTMLElement;
    expect(ghost).toHaveClass("group-box", "dragging");
    expect(ghost.getAttribute("style")).toBe("top: 0px;");
    expect([...ghost.querySelector(".group-header")!.children].map((c) => c.className)).toEqual([
      "drag-handle",
      "icon-button group-collapse collapsed",
      "group-title",
    ]);
    expect(ghost.querySelector(".group-body, .row-item")).toBeNull();
    expect(ghost.querySelector(".group-title")).toHaveAttribute("readonly");
    expect(ghost.querySelector<HTMLElement>(".group-title")!.style.color).toBe("");

    const empty = render(<GroupGhost group={of(group("e"))} top={0} />);
    expect(empty.container.querySelector(".group-collapse")).toBeNull();
  });
});
