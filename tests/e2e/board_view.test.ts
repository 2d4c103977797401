import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { CAN_RUN, TesseryRun, UserFolders } from "./support/tessery";
import { sleep, waitFor } from "./support/webdriver";
import { row } from "../../page/src/test/boards";

const EDIT = 'button[title="Edit rows"]';
const FORTY_WORDS = Array.from({ length: 40 }, (_, i) => `word${i + 1}`).join(" ");

function writeBoard(folders: UserFolders, fields: Record<string, unknown>) {
  mkdirSync(folders.appLocalData, { recursive: true });
  const board = { appTitle: "Title", items: [], theme: "light", rowScale: 1, ...fields };
  writeFileSync(folders.boardFile, JSON.stringify({ ...board, dropShadowsEnabled: false }));
}

/** How much of each matching field's text is hidden, sideways or below, in CSS pixels. */
const HIDDEN = `
  return [...document.querySelectorAll(arguments[0])].map((el) => ({
    value: el.value,
    wide: el.scrollWidth - el.clientWidth,
    tall: el.scrollHeight - el.clientHeight - parseFloat(getComputedStyle(el).paddingBottom),
  }));`;

/** Resolves once the page has drawn two more frames, so that everything a change set off has run. */
const TWO_FRAMES =
  "const done = arguments[arguments.length - 1];" +
  "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));";

interface Hidden {
  value: string;
  wide: number;
  tall: number;
}

describe.skipIf(!CAN_RUN)("the board view in the real program", () => {
  const started: TesseryRun[] = [];
  async function start(folders: UserFolders) {
    const program = await TesseryRun.start(folders);
    started.push(program);
    await program.waitForBoard();
    return program;
  }
  afterEach(async () => {
    for (const program of started.splice(0)) await program.stop();
  });

  it("says changes are not saved while the board file cannot be read, closes on the second request, and leaves the file alone", async () => {
    const folders = new UserFolders();
    // A folder where the board file should be: it exists, but reading it fails.
    mkdirSync(join(folders.boardFile, "inside"), { recursive: true });
    const program = await start(folders);
    const { session } = program;

    const alert = await session.waitForElement('[role="alert"]');
    const text = await alert.property<string>("textContent");
    expect(text).toMatch(
      /^Changes are not being saved: the board file could not be read \(.+\)\.$/,
    );
    // Under the toolbar, not in the scrolling list.
    expect(
      await session.execute(
        "return document.querySelector('[role=alert]').previousElementSibling.className",
      ),
    ).toBe("toolbar");

    await (await session.find(EDIT)).click();
    await (await session.find('input[aria-label="App title"]')).type("X");
    await sleep(1500);
    await program.waitForCloseListener();
    await program.requestClose();
    await waitFor("the notice of the held close", async () =>
      /closing it again discards the changes/.test(
        await session.execute<string>(
          "return document.querySelector('[role=alert]')?.textContent ?? '';",
        ),
      ),
    );
    expect(program.running).toBe(true);
    await program.requestClose();
    await program.waitForExit();

    expect(statSync(folders.boardFile).isDirectory()).toBe(true);
    expect(readdirSync(folders.boardFile)).toEqual(["inside"]);
    expect(readdirSync(folders.appLocalData).filter((name) => name.startsWith("app-data"))).toEqual(
      ["app-data.json"],
    );
  });

  it("shows short titles whole, in view mode and in edit mode", async () => {
    const folders = new UserFolders();
    writeBoard(folders, {
      appTitle: "Home",
      items: [row("m", { title: "MMMM" }), row("t", { title: "Tessery" }), row("e", { title: "" })],
    });
    const program = await start(folders);
    const { session } = program;
    await waitFor(
      "the saved title",
      async () =>
        (await (await session.find('input[aria-label="App title"]')).property("value")) === "Home",
    );

    for (const mode of ["view", "edit"]) {
      const fields = await session.execute<Hidden[]>(HIDDEN, ".toolbar-title, .row-title");
      expect(
        fields.map((field) => field.value),
        mode,
      ).toEqual(["Home", "MMMM", "Tessery", ""]);
      for (const field of fields)
        expect(field.wide, `"${field.value}" in ${mode} mode`).toBeLessThanOrEqual(0);
      if (mode === "view") await (await session.find(EDIT)).click();
    }
    // An empty title keeps the width that shows its placeholder, 5ch.
    const empty = await session.execute<number[]>(
      "const el = document.querySelectorAll('.row-title')[2];" +
        "const probe = document.createElement('span'); probe.style.font = getComputedStyle(el).font;" +
        "probe.textContent = '0'; document.body.append(probe);" +
        "const ch = probe.getBoundingClientRect().width; probe.remove();" +
        "return [el.getBoundingClientRect().width, ch];",
    );
    expect(empty[0]).toBeCloseTo(5 * empty[1], 0);
  });

  it("draws titles and texts in the desktop's interface font, notes in the base font", async () => {
    const folders = new UserFolders();
    // A desktop whose interface font (fontconfig's system-ui) is one that no font list of the
    // page names.
    mkdirSync(join(folders.root, "config", "fontconfig"), { recursive: true });
    writeFileSync(
      join(folders.root, "config", "fontconfig", "fonts.conf"),
      '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n' +
        '<fontconfig><alias binding="same"><family>system-ui</family>' +
        "<prefer><family>DejaVu Serif</family></prefer></alias></fontconfig>\n",
    );
    writeBoard(folders, {
      items: [row("f", { title: "Wide Words", text: "Quiet text" }), row("n", { type: "note" })],
    });
    const program = await start(folders);
    const { session } = program;
    await session.waitForElement(".row-note-text");
    // The width of a sample in each field's own font, against the same sample in the family it
    // should be drawn in: equal when the engine draws the field in that family.
    const widths = await session.execute<Record<string, number[]>>(`
      const width = (font) => {
        const probe = document.createElement("span");
        probe.style.font = font;
        probe.style.whiteSpace = "pre";
        probe.textContent = "Wide Words mmm WWW iii 0123";
        document.body.append(probe);
        const w = probe.getBoundingClientRect().width;
        probe.remove();
        return w;
      };
      const out = {};
      for (const [selector, family] of [
        [".toolbar-title", '"DejaVu Serif"'],
        [".row-title", '"DejaVu Serif"'],
        [".row-text:not(textarea)", '"DejaVu Serif"'],
        [".row-note-text", "Inter, Avenir, Helvetica, Arial, sans-serif"],
      ]) {
        const style = getComputedStyle(document.querySelector(selector));
        const size = style.fontStyle + " " + style.fontWeight + " " + style.fontSize + " ";
        out[selector] = [width(size + style.fontFamily), width(size + family)];
      }
      return out;`);
    for (const [selector, [own, expected]] of Object.entries(widths)) {
      expect(own, selector).toBeCloseTo(expected, 1);
    }
    // The two fonts tell apart on this sample, so the comparisons above say something.
    expect(Math.abs(widths[".row-note-text"][0] - widths[".row-title"][0])).toBeGreaterThan(5);
  });

  it("shows every line of a long note after edit mode, in a narrow window and as it is typed", async () => {
    const folders = new UserFolders();
    writeBoard(folders, { items: [row("n", { type: "note", text: FORTY_WORDS })] });
    const program = await start(folders);
    const { session } = program;
    const note = async () => (await session.execute<Hidden[]>(HIDDEN, ".row-note-text"))[0];
    await waitFor("the saved note", async () => (await note())?.value === FORTY_WORDS);
    expect((await note()).tall).toBeLessThanOrEqual(0);

    await (await session.find(EDIT)).click();
    await session.executeAsync(TWO_FRAMES);
    expect((await note()).tall, "after edit mode").toBeLessThanOrEqual(0);

    await session.setWindowSize(420, 600);
    await waitFor("the narrow window", () =>
      session.execute<boolean>("return window.innerWidth <= 420"),
    );
    await session.executeAsync(TWO_FRAMES);
    const narrow = await note();
    expect(narrow.tall, "in a 420 px window").toBeLessThanOrEqual(0);

    // Typed as a keyboard does: the lines it adds show, and the text reaches the board file.
    const typed = " and ten more words to wrap onto lines of their own here";
    await (await session.find(".row-note-text")).type(typed);
    await session.executeAsync(TWO_FRAMES);
    const grown = await note();
    expect(grown.value).toBe(FORTY_WORDS + typed);
    expect(grown.tall, "after typing").toBeLessThanOrEqual(0);
    await waitFor(
      "the typed note in the board file",
      () => readFileSync(folders.boardFile, "utf8").includes(FORTY_WORDS + typed),
      10_000,
      100,
    );
  });

  it("marks a link that the program cannot open", async () => {
    const folders = new UserFolders();
    writeBoard(folders, {
      items: [row("l", { type: "link", title: "Example", text: "www.example.com" })],
    });
    const { session } = await start(folders);
    const button = await session.waitForElement(".link-button");
    await button.click();
    await session.waitForElement(".link-button.link-error");
    expect(await button.attribute("title")).toBe("Couldn't open this URL");
  });
});
