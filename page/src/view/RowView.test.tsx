import { act, fireEvent, screen, within } from "@testing-library/react";
import type { BoardItem, RowType } from "../model";
import { group, row } from "../test/boards";
import { renderBoard } from "../test/renderBoard";

/** Lets the promises that a click started settle (clipboard, host commands). */
const settle = () => act(async () => {});

/** The inline style text; React leaves an empty attribute behind when a style is removed. */
const inlineStyle = (element: Element) => element.getAttribute("style") ?? "";

function rowElements(container: HTMLElement) {
  return [...container.querySelectorAll<HTMLElement>(".row-item")];
}

function rowAt(container: HTMLElement, index: number) {
  return within(rowElements(container)[index]);
}

async function enterEditMode(user: ReturnType<typeof renderBoard>["user"]) {
  await user.click(
    within(document.querySelector<HTMLElement>(".toolbar")!).getByRole("button", {
      name: "Edit rows",
    }),
  );
}

/** What a row shows, left to right: classes of fields and labels of buttons. */
function layout(element: HTMLElement) {
  return [...element.children].map((child) => {
    if (child.classList.contains("link-wrap") || child.classList.contains("row-actions-wrap")) {
      return child.className;
    }
    return child.getAttribute("aria-label") ?? child.className;
  });
}

describe("row view", () => {
  it.each<[RowType, string[], string[]]>([
    [
      "full",
      ["row-title", "row-divider", "row-text", "Edit", "Copy text"],
      ["drag-handle", "row-title", "row-divider", "row-text", "Done editing", "row-actions-wrap"],
    ],
    [
      "note",
      ["row-text row-note-text", "Edit", "Copy text"],
      ["drag-handle", "row-text row-note-text", "Done editing", "row-actions-wrap"],
    ],
    [
      "checklist",
      ["Mark as done", "row-text", "Edit", "Copy text"],
      ["drag-handle", "Mark as done", "row-text", "Done editing", "row-actions-wrap"],
    ],
    [
      "link",
      ["row-title row-title-link", "Edit", "link-wrap"],
      ["drag-handle", "row-title row-title-link", "Done editing", "link-wrap", "row-actions-wrap"],
    ],
  ])("lays out a %s row in view and edit mode", async (type, viewLayout, editLayout) => {
    const { user, container } = renderBoard({ board: { items: [row("a", { type })] } });
    const element = () => rowElements(container)[0];
    expect(layout(element())).toEqual(viewLayout);
    expect(element()).not.toHaveClass("editable");
    expect(element().classList.contains("checklist")).toBe(type === "checklist");
    await enterEditMode(user);
    expect(layout(element())).toEqual(editLayout);
    expect(element()).toHaveClass("row-item", "editable");
  });

  it("keeps fields read-only and out of the tab order in view mode only", async () => {
    const { user, container } = renderBoard({
      board: { items: [row("a", { title: "Hi", text: "there" })] },
    });
    const [title, text] = [...container.querySelectorAll("input")].slice(1);
    for (const field of [title, text]) {
      expect(field).toHaveAttribute("readonly");
      expect(field).toHaveAttribute("tabindex", "-1");
    }
    await enterEditMode(user);
    for (const field of [title, text]) {
      expect(field).not.toHaveAttribute("readonly");
      expect(field).toHaveAttribute("tabindex", "0");
    }
    await user.type(title, " you");
    await user.type(text, "!");
    expect(title).toHaveValue("Hi you");
    expect(title).toHaveStyle({ width: "7ch" });
    expect(text).toHaveValue("there!");
  });

  it("grows a note's text area to its content as it is typed", async () => {
    const { user, container } = renderBoard({ board: { items: [row("a", { type: "note" })] } });
    const area = container.querySelector<HTMLTextAreaElement>("textarea")!;
    let height = 20;
    Object.defineProperty(area, "scrollHeight", { get: () => height });
    await enterEditMode(user);
    height = 60;
    await user.type(area, "one{Enter}two");
    expect(area).toHaveValue("one\ntwo");
    expect(area.style.height).toBe("60px");
  });

  it("shows a note's text and height again after undo and redo", async () => {
    // A clock that stands still, so the typing is one undo step however slow the machine.
    vi.useFakeTimers({ toFake: ["Date"] });
    const { user, bridge, container } = renderBoard({
      board: { items: [row("a", { type: "note", text: "one" })] },
    });
    await vi.waitFor(() => expect(bridge.argsOf("plugin:fs|exists")).toHaveLength(1));
    await settle();
    const area = container.querySelector<HTMLTextAreaElement>("textarea")!;
    expect(area).toHaveValue("one");
    let height = 20;
    Object.defineProperty(area, "scrollHeight", { get: () => height });
    await enterEditMode(user);
    height = 60;
    await user.type(area, "{Enter}two");
    height = 20;
    await user.keyboard("{Control>}z{/Control}");
    expect(area).toHaveValue("one");
    expect(area.style.height).toBe("20px");
    height = 60;
    await user.keyboard("{Control>}y{/Control}");
    expect(area).toHaveValue("one\ntwo");
    expect(area.style.height).toBe("60px");
  });

  it("ticks a checklist item in view mode as in edit mode", async () => {
    const { user, container } = renderBoard({
      board: { items: [row("a", { type: "checklist", text: "milk" })] },
    });
    await user.click(screen.getByRole("button", { name: "Mark as done" }));
    const done = screen.getByRole("button", { name: "Mark as not done" });
    expect(done).toHaveAttribute("aria-pressed", "true");
    expect(done).toHaveClass("check-toggle", "checked");
    expect(container.querySelector(".row-text")).toHaveClass("checked-text");
    await enterEditMode(user);
    await user.click(done);
    expect(screen.getByRole("button", { name: "Mark as done" })).toHaveAttribute(
      "aria-pressed",
      "false",
    );
    expect(container.querySelector(".row-text")).not.toHaveClass("checked-text");
  });

  it("adds the next checklist item after Enter in edit mode, inside the row's group, focused", async () => {
    const { user, container } = renderBoard({
      board: {
        items: [
          group("g", [
            row("a", { type: "checklist", text: "first", checked: true, color: "#22c55e" }),
            row("b", { type: "checklist", text: "last" }),
          ]),
        ],
      },
    });
    const first = () => rowElements(container)[0].querySelector<HTMLInputElement>(".row-text")!;

    await user.type(first(), "{Enter}");
    expect(rowElements(container)).toHaveLength(2);

    await enterEditMode(user);
    await user.type(first(), "{Enter}");
    const rows = rowElements(container);
    expect(rows.map((r) => r.querySelector<HTMLInputElement>(".row-text")!.value)).toEqual([
      "first",
      "",
      "last",
    ]);
    expect(rows[1].closest(".group-body")).not.toBeNull();
    expect(rows[1].querySelector(".row-text")).toHaveFocus();
    expect(inlineStyle(rows[1])).toBe("");
    expect(within(rows[1]).getByRole("button", { name: "Mark as done" })).toBeInTheDocument();
  });

  describe("copy", () => {
    const items: BoardItem[] = [row("a", { text: "alpha" }), row("b", { text: "" })];

    it("copies the text, never the title, and marks the row for 1500 ms", async () => {
      vi.useFakeTimers();
      const { user, container, writeText } = renderBoard({
        board: { items: [row("a", { title: "T", text: "alpha" })] },
      });
      const copy = screen.getByRole("button", { name: "Copy text" });
      await user.click(copy);
      await settle();
      expect(writeText).toHaveBeenCalledWith("alpha");
      expect(copy).toHaveClass("copied");
      act(() => vi.advanceTimersByTime(1499));
      expect(copy).toHaveClass("copied");
      act(() => vi.advanceTimersByTime(1));
      expect(copy).not.toHaveClass("copied");
      expect(container.querySelector(".copied")).toBeNull();
    });

    it("moves the mark to the row copied next, which keeps it 1500 ms from then", async () => {
      vi.useFakeTimers();
      const { user, writeText } = renderBoard({ board: { items } });
      const [a, b] = screen.getAllByRole("button", { name: "Copy text" });
      await user.click(a);
      await settle();
      act(() => vi.advanceTimersByTime(1000));
      await user.click(b);
      await settle();
      // An empty text is copied as the empty string and marked like any other.
      expect(writeText).toHaveBeenLastCalledWith("");
      expect(a).not.toHaveClass("copied");
      expect(b).toHaveClass("copied");
      act(() => vi.advanceTimersByTime(1000));
      expect(b).toHaveClass("copied");
      act(() => vi.advanceTimersByTime(500));
      expect(b).not.toHaveClass("copied");
    });

    it("shows no mark when the clipboard refuses", async () => {
      const { user, writeText } = renderBoard({ board: { items } });
      writeText.mockImplementation(() => Promise.reject(new Error("denied")));
      const [a] = screen.getAllByRole("button", { name: "Copy text" });
      await user.click(a);
      await settle();
      expect(writeText).toHaveBeenCalled();
      expect(a).not.toHaveClass("copied");
    });
  });

  describe("actions menu", () => {
    it("duplicates with the palette open: palette closes, menu stays on the original", async () => {
      const { user, container } = renderBoard({
        board: {
          items: [
            row("a", { type: "checklist", text: "x", checked: true, color: "#ef4444" }),
            row("b"),
          ],
        },
      });
      await enterEditMode(user);
      await user.click(rowAt(container, 0).getByRole("button", { name: "More actions" }));
      await user.click(screen.getByRole("button", { name: "Change row color" }));
      expect(container.querySelector(".color-palette")).not.toBeNull();

      await user.click(screen.getByRole("button", { name: "Duplicate row" }));
      expect(container.querySelector(".color-palette")).toBeNull();
      const rows = rowElements(container);
      expect(rows).toHaveLength(3);
      expect(rows[0].querySelector(".row-actions-menu")).not.toBeNull();
      expect(rows[1]).toHaveClass("checklist");
      expect(rows[1].querySelector(".row-text")).toHaveValue("x");
      expect(within(rows[1]).getByRole("button", { name: "Mark as not done" })).toBeVisible();
      expect(rows[1].style.borderColor).toBe(rows[0].style.borderColor);
    });

    it("offers eleven swatches and recolours the row, leaving the menu open", async () => {
      const { user, container } = renderBoard({ board: { items: [row("a")] } });
      await enterEditMode(user);
      const element = rowElements(container)[0];
      expect(inlineStyle(element)).toBe("");
      await user.click(screen.getByRole("button", { name: "More actions" }));
      await user.click(screen.getByRole("button", { name: "Change row color" }));
      const swatches = [...container.querySelectorAll(".color-palette button")];
      expect(swatches).toHaveLength(11);
      expect(swatches[0]).toHaveAttribute("title", "No color");
      expect(swatches[0]).toHaveClass("color-swatch", "color-swatch-none");
      expect(swatches[1]).toHaveAttribute("title", "#8b5cf6");

      await user.click(screen.getByRole("button", { name: "Set row color #3b82f6" }));
      expect(container.querySelector(".color-palette")).toBeNull();
      expect(container.querySelector(".row-actions-menu")).not.toBeNull();
      expect(element).toHaveStyle({ borderColor: "#3b82f6", backgroundColor: "#3b82f61a" });
      expect(screen.getByRole("button", { name: "Change row color" })).toHaveStyle({
        backgroundColor: "#3b82f6",
      });

      await user.click(screen.getByRole("button", { name: "Change row color" }));
      await user.click(screen.getByRole("button", { name: "Remove row color" }));
      expect(inlineStyle(element)).toBe("");
    });

    it.each(["#ffffff", "#000000"])("rings a row coloured %s", (color) => {
      const { container } = renderBoard({ board: { items: [row("a", { color })] } });
      expect(rowElements(container)[0].style.boxShadow).toBe("inset 0 0 0 1px #9aa0ab");
    });

    it("toggles the palette from its button and closes it on a press outside", async () => {
      const { user, container } = renderBoard({ board: { items: [row("a"), row("b")] } });
      await enterEditMode(user);
      await user.click(rowAt(container, 0).getByRole("button", { name: "More actions" }));
      const colorButton = screen.getByRole("button", { name: "Change row color" });
      await user.click(colorButton);
      await user.click(colorButton);
      expect(container.querySelector(".color-palette")).toBeNull();
      await user.click(colorButton);
      await user.click(rowAt(container, 1).getByRole("button", { name: "More actions" }));
      expect(container.querySelectorAll(".row-actions-menu")).toHaveLength(1);
      expect(rowElements(container)[1].querySelector(".row-actions-menu")).not.toBeNull();
      expect(container.querySelector(".color-palette")).toBeNull();
    });

    it("removes the row at once", async () => {
      const { user, container } = renderBoard({ board: { items: [row("a"), row("b")] } });
      await enterEditMode(user);
      await user.click(rowAt(container, 0).getByRole("button", { name: "More actions" }));
      await user.click(screen.getByRole("button", { name: "Remove row" }));
      expect(rowElements(container)).toHaveLength(1);
    });

    it("is entered by a row's Edit and left by its Done editing", async () => {
      const { user, container } = renderBoard({ board: { items: [row("a"), row("b")] } });
      await user.click(rowAt(container, 1).getByRole("button", { name: "Edit" }));
      expect(rowElements(container).every((r) => r.classList.contains("editable"))).toBe(true);
      await user.click(rowAt(container, 0).getByRole("button", { name: "Done editing" }));
      expect(container.querySelector(".editable")).toBeNull();
    });
  });

  describe("links", () => {
    const link = (linkKind: "url" | "file", text: string) =>
      row("l", { type: "link", title: "Docs", linkKind, text });

    it.each([
      ["url", "Open URL"],
      ["file", "Open file"],
    ] as const)("titles a %s link's button in view and edit mode", async (kind, viewTitle) => {
      const { user } = renderBoard({ board: { items: [link(kind, "x")] } });
      expect(screen.getByRole("button", { name: "Open link" })).toHaveAttribute("title", viewTitle);
      await enterEditMode(user);
      expect(screen.getByRole("button", { name: "Edit link" })).toHaveAttribute(
        "title",
        "Edit link",
      );
    });

    it("does nothing for an empty link", async () => {
      const { user, bridge, open } = renderBoard({ board: { items: [link("url", "")] } });
      await user.click(screen.getByRole("button", { name: "Open link" }));
      expect(bridge.calls.filter((c) => c.cmd.startsWith("plugin:opener"))).toEqual([]);
      expect(open).not.toHaveBeenCalled();
    });

    it.each([
      ["url", "https://a.test/?q=1", "plugin:opener|open_url", { url: "https://a.test/?q=1" }],
      ["file", " /tmp/a file.txt", "plugin:opener|open_path", { path: " /tmp/a file.txt" }],
    ] as const)("opens a %s link through the host as stored", async (kind, text, cmd, args) => {
      const { user, bridge, open } = renderBoard({ board: { items: [link(kind, text)] } });
      await user.click(screen.getByRole("button", { name: "Open link" }));
      expect(bridge.argsOf(cmd)).toEqual([args]);
      expect(open).not.toHaveBeenCalled();
      expect(screen.getByRole("button", { name: "Open link" })).not.toHaveClass("link-error");
    });

    it("marks a file link that fails for 2000 ms and logs one line", async () => {
      vi.useFakeTimers();
      const log = vi.spyOn(console, "error").mockImplementation(() => {});
      const { user, bridge, open } = renderBoard({ board: { items: [link("file", "/nope")] } });
      bridge.respond("plugin:opener|open_path", () => {
        throw "No such file (os error 2)";
      });
      const button = screen.getByRole("button", { name: "Open link" });
      await user.click(button);
      await settle();
      expect(button).toHaveClass("link-error");
      expect(button).toHaveAttribute("title", "Couldn't open this file");
      expect(log).toHaveBeenCalledTimes(1);
      expect(log).toHaveBeenCalledWith(
        "Failed to open file:",
        "/nope",
        "No such file (os error 2)",
      );
      expect(open).not.toHaveBeenCalled();
      act(() => vi.advanceTimersByTime(1999));
      expect(button).toHaveClass("link-error");
      act(() => vi.advanceTimersByTime(1));
      expect(button).not.toHaveClass("link-error");
      expect(button).toHaveAttribute("title", "Open file");
    });

    it("hands a refused URL to a new window, without a mark when one opens", async () => {
      const log = vi.spyOn(console, "error").mockImplementation(() => {});
      const { user, bridge, open } = renderBoard({ board: { items: [link("url", "ftp://x")] } });
      bridge.respond("plugin:opener|open_url", () => {
        throw "Not allowed to open url ftp://x";
      });
      open.mockImplementation(() => ({}) as Window);
      const button = screen.getByRole("button", { name: "Open link" });
      await user.click(button);
      await vi.waitFor(() => expect(open).toHaveBeenCalled());
      expect(open).toHaveBeenCalledWith("ftp://x", "_blank", "noopener,noreferrer");
      expect(button).not.toHaveClass("link-error");
      expect(log).not.toHaveBeenCalled();
    });

    const blocked = new Error("blocked");
    it.each<[string, () => Window | null, unknown]>([
      // The view answers a new-window request with null when it opens nothing.
      ["opens no window", () => null, "refused"],
      [
        "throws",
        () => {
          throw blocked;
        },
        blocked,
      ],
    ])("marks a URL when the new-window request %s", async (_name, answer, logged) => {
      const log = vi.spyOn(console, "error").mockImplementation(() => {});
      const { user, bridge, open } = renderBoard({ board: { items: [link("url", "x:y")] } });
      bridge.respond("plugin:opener|open_url", () => {
        throw "refused";
      });
      open.mockImplementation(answer);
      const button = screen.getByRole("button", { name: "Open link" });
      await user.click(button);
      await vi.waitFor(() => expect(button).toHaveClass("link-error"));
      expect(button).toHaveAttribute("title", "Couldn't open this URL");
      expect(log).toHaveBeenCalledTimes(1);
      expect(log).toHaveBeenCalledWith("Failed to open URL:", "x:y", logged);
    });
  });

  describe("link editor", () => {
    const items: BoardItem[] = [
      row("l", { type: "link", title: "Docs", text: "https://old.test" }),
      row("m", { type: "link", title: "Other", linkKind: "file", text: "/etc" }),
    ];

    async function openEditor(index = 0) {
      const board = renderBoard({ board: { items } });
      await enterEditMode(board.user);
      await board.user.click(
        rowAt(board.container, index).getByRole("button", { name: "Edit link" }),
      );
      return board;
    }

    it("starts from the stored kind and text, focused, and keeps the text across kinds", async () => {
      const { user, container } = await openEditor();
      const input = container.querySelector<HTMLInputElement>(".link-input")!;
      expect(input).toHaveValue("https://old.test");
      expect(input).toHaveFocus();
      expect(screen.getByRole("button", { name: "URL" })).toHaveClass("active");
      await user.clear(input);
      await user.type(input, "C:\\notes.txt");
      await user.click(screen.getByRole("button", { name: "File" }));
      expect(screen.getByRole("button", { name: "File" })).toHaveClass(
        "link-type-option",
        "active",
      );
      expect(screen.getByRole("button", { name: "URL" })).not.toHaveClass("active");
      expect(input).toHaveValue("C:\\notes.txt");
      expect(input).toHaveAttribute("placeholder", "C:\\path\\to\\file");

      await user.type(input, "{Enter}");
      expect(container.querySelector(".link-popover")).toBeNull();
      await user.click(
        within(document.querySelector<HTMLElement>(".toolbar")!).getByRole("button", {
          name: "Done editing",
        }),
      );
      expect(rowAt(container, 0).getByRole("button", { name: "Open link" })).toHaveAttribute(
        "title",
        "Open file",
      );
    });

    it("stores the value untrimmed through the confirm button", async () => {
      const { user, container, bridge } = await openEditor();
      const input = container.querySelector<HTMLInputElement>(".link-input")!;
      await user.clear(input);
      await user.type(input, "  https://new.test ");
      await user.click(screen.getByRole("button", { name: "Confirm link" }));
      expect(container.querySelector(".link-popover")).toBeNull();
      await user.click(
        within(document.querySelector<HTMLElement>(".toolbar")!).getByRole("button", {
          name: "Done editing",
        }),
      );
      await user.click(rowAt(container, 0).getByRole("button", { name: "Open link" }));
      expect(bridge.argsOf("plugin:opener|open_url")).toEqual([{ url: "  https://new.test " }]);
    });

    it.each([
      ["a press outside every link box", (c: HTMLElement) => c.querySelector(".toolbar-title")!],
      [
        "opening another row's editor",
        (c: HTMLElement) => rowElements(c)[1].querySelector(".link-button")!,
      ],
      [
        "a second press on its own button",
        (c: HTMLElement) => rowElements(c)[0].querySelector(".link-button")!,
      ],
    ])("drops what was typed on %s", async (_name, target) => {
      const { user, container } = await openEditor();
      await user.type(container.querySelector(".link-input")!, "-typed");
      await user.click(target(container));
      const inputs = [...container.querySelectorAll<HTMLInputElement>(".link-input")];
      expect(inputs.length).toBeLessThanOrEqual(1);
      expect(inputs.map((i) => i.value)).not.toContain("https://old.test-typed");
      expect(
        [...container.querySelectorAll<HTMLInputElement>(".row-title-link")].map((i) => i.value),
      ).toEqual(["Docs", "Other"]);
      await user.click(container.querySelector(".toolbar-title")!);
      fireEvent.pointerDown(document.body);
      // Nothing was stored: reopening shows the stored text.
      await user.click(rowAt(container, 0).getByRole("button", { name: "Edit link" }));
      expect(container.querySelector(".link-input")).toHaveValue("https://old.test");
    });

    it("puts the focus back in the input when its own button starts it afresh", async () => {
      const { user, container } = await openEditor();
      await user.type(container.querySelector(".link-input")!, "-typed");
      await user.click(rowAt(container, 0).getByRole("button", { name: "Edit link" }));
      const input = container.querySelector<HTMLInputElement>(".link-input")!;
      expect(input).toHaveValue("https://old.test");
      expect(input).toHaveFocus();
    });
  });
});
