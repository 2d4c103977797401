import { screen, within } from "@testing-library/react";
import { row, titledRow } from "../test/boards";
import { renderBoard } from "../test/renderBoard";

const BOARD = "app-data.json";
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$/;

function fileOf(items: unknown[]): string {
  return JSON.stringify({ appTitle: "Mine", items }, null, 2);
}

// Byte by byte, as plain lists: the test's and the page's byte arrays come from different realms.
const bytes = (files: Map<string, Uint8Array>, name: string) => [...files.get(name)!];
const bytesOf = (text: string) => [...new TextEncoder().encode(text)];
const saved = (files: Map<string, Uint8Array>) =>
  JSON.parse(new TextDecoder().decode(files.get(BOARD)));
const backups = (files: Map<string, Uint8Array>) =>
  [...files.keys()].filter((name) => /^app-data\.corrupt-\d{8}T\d{6}\.\d{3}Z\.json$/.test(name));

/** Waits for the first save after the load, which writes a board file unlike the one read. */
async function firstSave(files: Map<string, Uint8Array>, original: string) {
  await vi.waitFor(() => expect(new TextDecoder().decode(files.get(BOARD))).not.toBe(original));
  return saved(files);
}

describe("a board file that needed repair", () => {
  const { linkKind: _linkKind, ...linkWithoutKind } = row("l", {
    type: "link",
    title: "Docs",
    text: "https://docs.test",
  }).row;
  const { id: _id, ...rowWithoutId } = row("x", { title: "No id" }).row;

  it.each<{
    name: string;
    items: unknown[];
    /** Titles of rows and groups, in the order shown. */
    shown: string[];
    check: (board: { items: Array<Record<string, any>> }) => void;
  }>([
    {
      name: "a link row without linkKind opens as a URL",
      items: [{ kind: "row", row: linkWithoutKind }],
      shown: ["Docs"],
      check: ({ items }) =>
        expect(items).toEqual([
          row("l", { type: "link", title: "Docs", text: "https://docs.test" }),
        ]),
    },
    {
      name: 'a group with "color": null keeps its rows and takes the first group colour',
      items: [
        {
          kind: "group",
          group: {
            id: "g",
            title: "Trip",
            color: null,
            collapsed: false,
            children: [titledRow("a"), titledRow("b")],
          },
        },
      ],
      shown: ["Trip", "a", "b"],
      check: ({ items }) =>
        expect(items).toEqual([
          {
            kind: "group",
            group: {
              id: "g",
              title: "Trip",
              color: "#8b5cf6",
              collapsed: false,
              children: [titledRow("a"), titledRow("b")],
            },
          },
        ]),
    },
    {
      name: "a row without id gets a fresh one",
      items: [titledRow("a"), { kind: "row", row: rowWithoutId }],
      shown: ["a", "No id"],
      check: ({ items }) => {
        expect(items[1].row).toEqual({
          ...row("x", { title: "No id" }).row,
          id: expect.stringMatching(UUID),
        });
        expect(items[0]).toEqual(titledRow("a"));
      },
    },
    {
      name: "an item of unknown kind is left out, and only it",
      items: [titledRow("a"), { kind: "table", table: { id: "t" } }, titledRow("b")],
      shown: ["a", "b"],
      check: ({ items }) => expect(items).toEqual([titledRow("a"), titledRow("b")]),
    },
  ])("$name", async ({ items, shown, check }) => {
    const original = fileOf(items);
    const { container, bridge } = renderBoard({ files: { [BOARD]: original } });

    const board = await firstSave(bridge.files, original);
    const titles = [...container.querySelectorAll<HTMLInputElement>(".row-title, .group-title")];
    expect(titles.map((field) => field.value)).toEqual(shown);
    expect(board.appTitle).toBe("Mine");
    check(board);

    const [backup, ...more] = backups(bridge.files);
    expect(more).toEqual([]);
    expect(bytes(bridge.files, backup)).toEqual(bytesOf(original));
    expect(screen.getByRole("alert")).toHaveTextContent(
      `The board file was repaired; the original is kept beside it as ${backup}.`,
    );
  });

  it("shows no notice and keeps no copy when nothing needed repair", async () => {
    const original = fileOf([titledRow("a")]);
    const { bridge } = renderBoard({ files: { [BOARD]: original } });
    await vi.waitFor(() => expect(bridge.argsOf("plugin:fs|write_text_file")).toHaveLength(1));
    expect(backups(bridge.files)).toEqual([]);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("the notice that changes are not saved", () => {
  it("shows under the toolbar while the board file cannot be read; once it reads, its board shows and the edit is kept beside it", async () => {
    const original = fileOf([titledRow("theirs")]);
    const { bridge, user } = renderBoard({ files: { [BOARD]: original } });
    let locked = true;
    bridge.respond("plugin:fs|read_text_file", () => {
      if (locked) throw "Resource temporarily unavailable (os error 11)";
      return [...new TextEncoder().encode(original)];
    });

    const alert = await screen.findByRole("alert");
    expect(alert).toHaveTextContent(
      "Changes are not being saved: the board file could not be read " +
        "(Resource temporarily unavailable (os error 11)).",
    );
    expect(alert.previousElementSibling).toHaveClass("toolbar");

    await user.click(screen.getByRole("button", { name: "Edit rows" }));
    const title = screen.getByRole("textbox", { name: "App title" });
    await user.type(title, "!");
    locked = false;
    await vi.waitFor(() => expect(title).toHaveValue("Mine"), { timeout: 4000 });
    const [unsaved, ...more] = [...bridge.files.keys()].filter((name) =>
      /^app-data\.unsaved-\d{8}T\d{6}\.\d{3}Z\.json$/.test(name),
    );
    expect(more).toEqual([]);
    expect(JSON.parse(new TextDecoder().decode(bridge.files.get(unsaved))).appTitle).toBe("Title!");
    expect(bytes(bridge.files, BOARD)).toEqual(bytesOf(original));
    expect(screen.getByRole("alert")).toHaveTextContent(
      `the changes made meanwhile are kept beside it as ${unsaved}.`,
    );
    await vi.waitFor(() =>
      expect(within(screen.getByRole("alert")).queryByText(/not being saved/)).toBeNull(),
    );
    expect(saved(bridge.files).appTitle).toBe("Mine");
    expect(backups(bridge.files)).toEqual([]);
  });

  it("shows while writing fails, with the host's error, until a save succeeds", async () => {
    const { bridge, user } = renderBoard();
    let full = true;
    bridge.respond("plugin:fs|write_text_file", () => {
      if (full) throw "No space left on device (os error 28)";
      return null;
    });
    const alert = await screen.findByRole("alert", {}, { timeout: 2000 });
    expect(alert).toHaveTextContent(
      "Changes are not being saved: the board file could not be written " +
        "(No space left on device (os error 28)).",
    );

    full = false;
    await user.click(screen.getByRole("button", { name: "Edit rows" }));
    await user.type(screen.getByRole("textbox", { name: "App title" }), "!");
    await vi.waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  });
});

describe("a board taken from the file after a late read", () => {
  it("is where the history starts: Ctrl+Z does not bring back the board shown before it", async () => {
    const original = fileOf([titledRow("theirs")]);
    const { bridge, user, container } = renderBoard({ files: { [BOARD]: original } });
    let locked = true;
    bridge.respond("plugin:fs|read_text_file", () => {
      if (locked) throw "Permission denied (os error 13)";
      return [...new TextEncoder().encode(original)];
    });
    await screen.findByRole("alert");
    locked = false;
    const title = screen.getByRole("textbox", { name: "App title" });
    await vi.waitFor(() => expect(title).toHaveValue("Mine"), { timeout: 4000 });

    await user.keyboard("{Control>}z{/Control}");
    const titles = () =>
      [...container.querySelectorAll<HTMLInputElement>(".row-title")].map((field) => field.value);
    expect(title).toHaveValue("Mine");
    expect(titles()).toEqual(["theirs"]);
    await new Promise((resolve) => setTimeout(resolve, 700));
    expect(saved(bridge.files).appTitle).toBe("Mine");
  });
});

describe("the board before the load has ended", () => {
  it("takes no edits, and says it is busy, until the file's board is shown", async () => {
    const original = fileOf([titledRow("theirs")]);
    const { bridge, container } = renderBoard({ files: { [BOARD]: original } });
    let answer: (bytes: number[]) => void = () => {};
    bridge.respond(
      "plugin:fs|read_text_file",
      () => new Promise<number[]>((resolve) => (answer = resolve)),
    );
    const board = container.querySelector("main")!;
    await vi.waitFor(() => expect(bridge.argsOf("plugin:fs|read_text_file")).toHaveLength(1));
    expect(board).toHaveAttribute("inert");
    expect(board).toHaveAttribute("aria-busy", "true");

    answer([...new TextEncoder().encode(original)]);
    await vi.waitFor(() => expect(board).not.toHaveAttribute("inert"));
    expect(board).toHaveAttribute("aria-busy", "false");
  });
});
