import { act, fireEvent, screen, within } from "@testing-library/react";
import { renderBoard } from "../test/renderBoard";
import { group, row } from "../test/boards";

function button(name: string) {
  return screen.getByRole("button", { name });
}

/** A button of the toolbar, where "Done editing" is not also a row's button. */
function tool(name: string) {
  return within(document.querySelector<HTMLElement>(".toolbar")!).getByRole("button", { name });
}

function rowList(container: HTMLElement) {
  return container.querySelector<HTMLElement>(".row-list")!;
}

describe("board view", () => {
  it("starts with the default board in view mode, light theme, everything closed", () => {
    const { container } = renderBoard();
    const titles = [...container.querySelectorAll<HTMLInputElement>(".row-title")];
    expect(titles.map((t) => t.value)).toEqual([
      "Section 1",
      "Section 2",
      "Section 3",
      "Section 4",
      "Section 5",
    ]);
    expect(screen.getByRole("textbox", { name: "App title" })).toHaveValue("Title");
    expect(button("Edit rows")).not.toHaveClass("active");
    expect(button("Keep window on top")).not.toHaveClass("active");
    expect(document.documentElement).toHaveAttribute("data-theme", "light");
    expect(container.querySelector(".add-menu, .settings-panel, .row-actions-menu")).toBeNull();
  });

  it("draws a long run of root rows in chunks that keep their rows when a row is added", async () => {
    const items = Array.from({ length: 100 }, (_, i) =>
      row(`r${i + 1}`, { title: `Row ${i + 1}` }),
    );
    const { container, user } = renderBoard({ board: { items } });
    const list = rowList(container);
    const titles = () =>
      [...list.querySelectorAll<HTMLInputElement>(".row-item .row-title")].map((f) => f.value);
    expect(titles()).toEqual(items.map(({ row: { title } }) => title));
    expect(list.querySelectorAll(":scope > .row-chunk > .row-item")).toHaveLength(100);

    await user.click(tool("Edit rows"));
    const laterRow = list.querySelectorAll(".row-item")[59];
    const first = within(list.querySelector<HTMLElement>(".row-item")!);
    await user.click(first.getByRole("button", { name: "More actions" }));
    await user.click(first.getByRole("button", { name: "Duplicate row" }));
    expect(titles()).toEqual(["Row 1", "Row 1", ...items.slice(1).map(({ row: r }) => r.title)]);
    expect(
      list.querySelectorAll(".row-item")[60],
      "a row of a later chunk is drawn as it was",
    ).toBe(laterRow);
  });

  it("shows the empty state only when the root list is empty", () => {
    const empty = renderBoard({ board: { items: [] } });
    const state = empty.container.querySelector(".empty-state")!;
    expect(state).toHaveTextContent("No rows yet. Click the + button to add one.");
    expect(within(state as HTMLElement).getByText("+").tagName).toBe("STRONG");
    empty.unmount();

    const groupsOnly = renderBoard({ board: { items: [group("g")] } });
    expect(groupsOnly.container.querySelector(".empty-state")).toBeNull();
  });

  it.each([
    ["an empty title", "", "5ch"],
    ["a title of 10 characters", "abcdefghij", "11ch"],
    ["a title of 25 characters", "a".repeat(25), "26ch"],
    ["a title of 30 characters", "a".repeat(30), "26ch"],
  ])("sizes the title field for %s", (_name, appTitle, width) => {
    renderBoard({ board: { appTitle } });
    const field = screen.getByRole("textbox", { name: "App title" });
    expect(field).toHaveStyle({ width });
    expect(field).toHaveAttribute("placeholder", "Title");
  });

  it("lets every text field take its direction from its text", async () => {
    const { container, user } = renderBoard({
      board: {
        items: [
          row("f", { title: "عنوان" }),
          row("n", { type: "note" }),
          row("c", { type: "checklist" }),
          row("l", { type: "link" }),
          group("g", [group("inner")]),
        ],
      },
    });
    await user.click(button("Edit rows"));
    await user.click(screen.getByRole("button", { name: "Edit link" }));
    const fields = [
      ...container.querySelectorAll('input[type="text"], input:not([type]), textarea'),
    ];
    // Board title; full row's title and text; note; checklist text; link title and its editor;
    // two group titles.
    expect(fields).toHaveLength(9);
    for (const field of fields) expect(field).toHaveAttribute("dir", "auto");
  });

  it("keeps the title read-only and out of the tab order outside edit mode", async () => {
    const { user } = renderBoard();
    const field = screen.getByRole("textbox", { name: "App title" });
    expect(field).toHaveAttribute("readonly");
    expect(field).toHaveAttribute("tabindex", "-1");
    expect(field).not.toHaveClass("editable");

    await user.click(button("Edit rows"));
    expect(field).not.toHaveAttribute("readonly");
    expect(field).toHaveAttribute("tabindex", "0");
    expect(field).toHaveClass("toolbar-title", "editable");
    await user.clear(field);
    await user.type(field, "Groceries");
    expect(field).toHaveValue("Groceries");
    expect(field).toHaveStyle({ width: "10ch" });
  });

  it("sends keep-on-top to the host without waiting and ignores its failure", async () => {
    const { user, bridge, unmount } = renderBoard();
    bridge.respond("plugin:window|set_always_on_top", () => {
      throw "refused";
    });
    await user.click(button("Keep window on top"));
    expect(button("Unpin from top")).toHaveClass("active");
    await user.click(button("Unpin from top"));
    await user.click(button("Keep window on top"));
    expect(bridge.argsOf("plugin:window|set_always_on_top")).toEqual([
      { label: "main", value: true },
      { label: "main", value: false },
      { label: "main", value: true },
    ]);
    expect(button("Unpin from top")).toHaveClass("active");
    await user.click(button("Edit rows"));
    unmount();

    // A new start forgets pin and edit mode.
    renderBoard();
    expect(button("Keep window on top")).not.toHaveClass("active");
    expect(button("Edit rows")).toBeInTheDocument();
  });

  it("lets the add menu and the settings panel close each other", async () => {
    const { user, container } = renderBoard();
    await user.click(button("Settings"));
    expect(container.querySelector(".settings-panel")).not.toBeNull();
    await user.click(button("Add"));
    expect(container.querySelector(".settings-panel")).toBeNull();
    expect(container.querySelector(".add-menu")).not.toBeNull();
    expect(button("Add")).toHaveClass("active");

    await user.click(button("Settings"));
    expect(container.querySelector(".add-menu")).toBeNull();
    expect(button("Settings")).toHaveClass("active");

    // Presses inside the panel keep it open.
    await user.click(screen.getByRole("checkbox", { name: "Drop shadows" }));
    fireEvent.pointerDown(screen.getByRole("slider", { name: "Row size" }));
    await user.click(screen.getByText("Row size"));
    expect(container.querySelector(".settings-panel")).not.toBeNull();

    // A press anywhere else closes it.
    await user.click(container.querySelector(".row-list")!);
    expect(container.querySelector(".settings-panel")).toBeNull();
  });

  it("closes the add menu from its own button rather than reopening it", async () => {
    const { user, container } = renderBoard();
    await user.click(button("Add"));
    await user.click(button("Add"));
    expect(container.querySelector(".add-menu")).toBeNull();
    expect(button("Add")).not.toHaveClass("active");
  });

  it("lists the add menu's five entries in order with their titles", async () => {
    const { user, container } = renderBoard();
    await user.click(button("Add"));
    const entries = [...container.querySelectorAll(".add-menu button")];
    expect(entries.map((b) => [b.getAttribute("title"), b.getAttribute("aria-label")])).toEqual([
      ["Add row", "Add row with title and text"],
      ["Add note", "Add note with text only"],
      ["Add checklist", "Add checklist item"],
      ["Add group", "Add group"],
      ["Add link", "Add link row"],
    ]);
  });

  it.each([
    ["Add row with title and text", ".row-item:last-child .row-title", "Section 6"],
    ["Add note with text only", ".row-item:last-child .row-note-text", ""],
    ["Add checklist item", ".row-item:last-child .row-text", ""],
    ["Add link row", ".row-item:last-child .row-title-link", ""],
    ["Add group", ".row-list > .group-box:first-child .group-title", "Group 1"],
  ])("%s adds the item, closes the menu and enters edit mode", async (entry, selector, value) => {
    const { user, container } = renderBoard();
    await user.click(button("Add"));
    await user.click(button(entry));
    expect(container.querySelector<HTMLInputElement>(selector)!.value).toBe(value);
    expect(container.querySelector(".add-menu")).toBeNull();
    expect(tool("Done editing")).toHaveClass("active");
    expect(rowList(container).children).toHaveLength(6);
  });

  it("applies theme and drop shadows at once", async () => {
    const { user, container } = renderBoard();
    await user.click(button("Settings"));
    const dark = screen.getByRole("checkbox", { name: "Dark mode" });
    expect(dark).not.toBeChecked();
    // A click on the line's text flips the switch, since the line is its label.
    await user.click(screen.getByText("Dark mode"));
    expect(dark).toBeChecked();
    expect(document.documentElement).toHaveAttribute("data-theme", "dark");
    await user.click(dark);
    expect(document.documentElement).toHaveAttribute("data-theme", "light");

    expect(rowList(container)).not.toHaveClass("shadows-enabled");
    await user.click(screen.getByRole("checkbox", { name: "Drop shadows" }));
    expect(rowList(container)).toHaveClass("row-list", "shadows-enabled");
    expect(screen.getByText("Tessery 1.0.0")).toHaveClass("settings-version");
  });

  it("reads the row size out in whole percent and sets it on the row list", async () => {
    const { user, container } = renderBoard();
    await user.click(button("Settings"));
    const slider = screen.getByRole("slider", { name: "Row size" });
    expect(slider).toHaveAttribute("min", "0.85");
    expect(slider).toHaveAttribute("max", "1.4");
    expect(slider).toHaveAttribute("step", "0.05");
    expect(screen.getByText("100%")).toHaveClass("settings-slider-value");
    fireEvent.change(slider, { target: { value: "1.15" } });
    expect(screen.getByText("115%")).toBeInTheDocument();
    expect(rowList(container).style.getPropertyValue("--row-scale")).toBe("1.15");
  });

  it("applies and reads out a row size from outside the slider's range unchanged", async () => {
    const { user, container } = renderBoard({ board: { rowScale: 2.345 } });
    await user.click(button("Settings"));
    expect(screen.getByText("235%")).toBeInTheDocument();
    expect(rowList(container).style.getPropertyValue("--row-scale")).toBe("2.345");
  });

  it("leaves edit mode through the toggle and closes every popover on the way", async () => {
    const { user, container } = renderBoard({
      board: { items: [row("a", { type: "link", text: "https://a.test" }), row("b")] },
    });
    await user.click(button("Edit rows"));
    await user.click(button("Edit link"));
    expect(container.querySelector(".link-popover")).not.toBeNull();
    await user.click(tool("Done editing"));
    expect(container.querySelector(".link-popover")).toBeNull();
    await user.click(button("Edit rows"));
    // The editor was dropped, not merely hidden.
    expect(container.querySelector(".link-popover")).toBeNull();

    await user.click(screen.getAllByRole("button", { name: "More actions" })[1]);
    await user.click(button("Add"));
    expect(container.querySelector(".row-actions-menu")).toBeNull();
    await user.click(tool("Done editing"));
    expect(container.querySelector(".add-menu")).toBeNull();
  });

  it("undoes a title edit and a removal from the keyboard, leaving the theme alone", async () => {
    // A clock that stands still, so both changes fall into one step however slow the machine.
    vi.useFakeTimers({ toFake: ["Date"] });
    const { user, bridge, container } = renderBoard({
      board: { appTitle: "Plan", items: [row("a", { title: "keep" }), row("b")] },
    });
    // The history starts once the load at start has ended.
    await vi.waitFor(() => expect(bridge.argsOf("plugin:fs|exists")).toHaveLength(1));
    await act(async () => {});

    await user.click(tool("Edit rows"));
    const title = screen.getByRole("textbox", { name: "App title" });
    await user.type(title, "s");
    await user.click(screen.getAllByRole("button", { name: "More actions" })[0]);
    await user.click(button("Remove row"));
    await user.click(tool("Settings"));
    await user.click(screen.getByRole("checkbox", { name: "Dark mode" }));

    await user.keyboard("{Control>}z{/Control}");
    expect(container.querySelectorAll(".row-item")).toHaveLength(2);
    expect(container.querySelector<HTMLInputElement>(".row-title")!.value).toBe("keep");
    expect(title).toHaveValue("Plan");
    expect(document.documentElement).toHaveAttribute("data-theme", "dark");
    await user.keyboard("{Control>}y{/Control}");
    expect(title).toHaveValue("Plans");
    expect(container.querySelectorAll(".row-item")).toHaveLength(1);
  });
});
