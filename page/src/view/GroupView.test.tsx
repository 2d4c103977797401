import { screen, within } from "@testing-library/react";
import { group, row } from "../test/boards";
import { renderBoard } from "../test/renderBoard";

async function enterEditMode(user: ReturnType<typeof renderBoard>["user"]) {
  await user.click(
    within(document.querySelector<HTMLElement>(".toolbar")!).getByRole("button", {
      name: "Edit rows",
    }),
  );
}

function groupBox(container: HTMLElement, id: string) {
  const title = [...container.querySelectorAll<HTMLInputElement>(".group-title")].find(
    (input) => input.value === id,
  )!;
  return title.closest<HTMLElement>(".group-box")!;
}

/** The header's parts, left to right, by class (and hint text). */
function header(box: HTMLElement) {
  return [...box.querySelector(".group-header")!.children].map((child) =>
    child.classList.contains("group-hint") ? `hint: ${child.textContent}` : child.className,
  );
}

describe("group view", () => {
  it("shows an empty group's header by mode and depth", async () => {
    const { user, container } = renderBoard({
      board: { items: [group("outer", [group("inner")]), group("lone")] },
    });
    expect(header(groupBox(container, "lone"))).toEqual([
      "group-title",
      "icon-button group-edit-hover",
    ]);
    expect(groupBox(container, "lone")).toHaveClass("group-box", "empty");
    expect(groupBox(container, "lone")).toHaveAttribute("data-kind", "group");

    await enterEditMode(user);
    expect(header(groupBox(container, "lone"))).toEqual([
      "drag-handle",
      "group-title",
      "hint: Drag rows or groups here",
      "group-actions-wrap",
    ]);
    expect(header(groupBox(container, "inner"))).toContain("hint: Drag rows here");
    expect(header(groupBox(container, "outer"))).toEqual([
      "drag-handle",
      "icon-button group-collapse",
      "group-title",
      "group-actions-wrap",
    ]);
    expect(groupBox(container, "outer")).toHaveClass("editable");
    expect(groupBox(container, "outer")).not.toHaveClass("empty");
  });

  it("collapses and expands in view mode, hiding the body", async () => {
    const { user, container } = renderBoard({
      board: { items: [group("g", [row("a", { title: "inside" })])] },
    });
    const box = groupBox(container, "g");
    await user.click(within(box).getByRole("button", { name: "Collapse group" }));
    const expand = within(box).getByRole("button", { name: "Expand group" });
    expect(expand).toHaveClass("group-collapse", "collapsed");
    expect(box.querySelector(".group-body")).toBeNull();
    expect(container.querySelector(".row-item")).toBeNull();
    await user.click(expand);
    expect(box.querySelector(".group-body .row-item")).not.toBeNull();
  });

  it("loses its collapse button and becomes empty when its last row goes", async () => {
    const { user, container } = renderBoard({
      board: { items: [group("g", [row("a")], { collapsed: false })] },
    });
    await enterEditMode(user);
    const box = groupBox(container, "g");
    await user.click(
      within(box.querySelector(".row-item")!).getByRole("button", {
        name: "More actions",
      }),
    );
    await user.click(screen.getByRole("button", { name: "Remove row" }));
    expect(box).toHaveClass("empty");
    expect(within(box).queryByRole("button", { name: "Collapse group" })).toBeNull();
    expect(box.querySelector(".group-body")).toBeNull();
  });

  it("shows no body for a collapsed flag on a group without children", () => {
    const { container } = renderBoard({ board: { items: [group("g", [], { collapsed: true })] } });
    expect(container.querySelector(".group-body, .group-collapse")).toBeNull();
  });

  it.each([
    ["#22c55e", "rgb(34, 197, 94)", ""],
    ["#ffffff", "", "inset 0 0 0 1px #9aa0ab"],
    ["#000000", "", "inset 0 0 0 1px #9aa0ab"],
  ])("tints a group coloured %s", (color, titleColor, ring) => {
    const { container } = renderBoard({ board: { items: [group("g", [], { color })] } });
    const box = groupBox(container, "g");
    expect(box.style.borderColor).not.toBe("");
    expect(box.style.backgroundColor).not.toBe("");
    expect(box.style.boxShadow).toBe(ring);
    expect(box.querySelector<HTMLElement>(".group-title")!.style.color).toBe(titleColor);
  });

  it("offers ten swatches, recolours, and keeps the actions menu open", async () => {
    const { user, container } = renderBoard({ board: { items: [group("g")] } });
    await enterEditMode(user);
    await user.click(screen.getByRole("button", { name: "More actions" }));
    expect(screen.getByRole("button", { name: "More actions" })).toHaveClass("active");
    await user.click(screen.getByRole("button", { name: "Change group color" }));
    const swatches = [...container.querySelectorAll(".color-palette button")];
    expect(swatches.map((s) => s.getAttribute("title"))).toEqual([
      "#8b5cf6",
      "#3b82f6",
      "#22c55e",
      "#eab308",
      "#f97316",
      "#ef4444",
      "#ec4899",
      "#14b8a6",
      "#ffffff",
      "#000000",
    ]);
    expect(swatches[8]).toHaveClass("color-swatch", "color-swatch-white");
    expect(swatches[9]).toHaveClass("color-swatch", "color-swatch-black");

    await user.click(screen.getByRole("button", { name: "Set group color #ec4899" }));
    expect(container.querySelector(".color-palette")).toBeNull();
    expect(container.querySelector(".group-actions-menu")).not.toBeNull();
    expect(groupBox(container, "g").querySelector<HTMLElement>(".group-title")!.style.color).toBe(
      "rgb(236, 72, 153)",
    );
  });

  it("removes a group with everything inside it", async () => {
    const { user, container } = renderBoard({
      board: { items: [group("outer", [group("inner", [row("a")]), row("b")]), row("c")] },
    });
    await enterEditMode(user);
    const outer = groupBox(container, "outer");
    await user.click(
      within(outer.querySelector(".group-header")!).getByRole("button", {
        name: "More actions",
      }),
    );
    await user.click(screen.getByRole("button", { name: "Remove group" }));
    expect(container.querySelectorAll(".group-box")).toHaveLength(0);
    expect(container.querySelectorAll(".row-item")).toHaveLength(1);
  });

  it("retitles in edit mode only, and enters edit mode from its Edit button", async () => {
    const { user, container } = renderBoard({ board: { items: [group("g", [row("a")])] } });
    const title = container.querySelector<HTMLInputElement>(".group-title")!;
    expect(title).toHaveAttribute("readonly");
    expect(title).toHaveAttribute("tabindex", "-1");
    await user.click(container.querySelector(".group-edit-hover")!);
    expect(title).toHaveAttribute("tabindex", "0");
    await user.clear(title);
    await user.type(title, " Work ");
    expect(title).toHaveValue(" Work ");
  });
});
