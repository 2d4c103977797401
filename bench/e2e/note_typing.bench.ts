// Typing into a note of 1 MiB against typing into a small note on the same board, in the real
// program (WebKitGTK), with the same driver as the typing on large boards: each keystroke at an
// arbitrary moment of the display frame, timed to the end of the page's handling and React's
// commit and to the frame after it. The keystroke is inserted at the caret through the editor
// (as a keyboard does, not by setting the whole value), in the middle of the note, and the
// batches of the two notes alternate so that both see the same load. The engine's own edit (up to
// the input event) and the page's handling (from the input event to the end of the commit) are
// printed apart, so that what the page adds is seen beside what the engine takes.
// Target: to the next frame at most 2 times the small note (the small note takes about a frame).
//
// Run under an X display, from the repository root, after scripts/build.sh:
//   TESSERY_BINARY=$PWD/build/tessery xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
//     npx vitest run --config bench/e2e/vitest.config.ts note_typing
// BENCH_QUICK=1 runs one short round.
import { mkdirSync, writeFileSync } from "node:fs";
import { CAN_RUN, TesseryRun, UserFolders } from "../../tests/e2e/support/tessery";
import { benchBoard } from "../page/large_board";
import { benchResult, middleMean } from "../page/bench_result";

const QUICK = process.env.BENCH_QUICK === "1";
const BATCHES = QUICK ? 1 : 8;
const BATCH = QUICK ? 3 : 10;

/** About 1 MiB of text in lines of prose, as pasted from a log or a document. */
function hugeText(): string {
  const words = ["lorem", "ipsum", "dolor", "sit", "amet", "board", "note", "tessery", "line"];
  const lines: string[] = [];
  let size = 0;
  for (let n = 0; size < 1 << 20; n++) {
    const line = Array.from({ length: 14 }, (_, i) => words[(n * 7 + i * 3) % words.length]).join(
      " ",
    );
    lines.push(`${n} ${line}`);
    size += line.length + 1;
  }
  return lines.join("\n");
}

function note(id: string, text: string) {
  return {
    kind: "row",
    row: { id, type: "note", title: "", text, checked: false, color: null, linkKind: "url" },
  };
}

// [to the input event, to the end of the commit, to the frame after it] for each of `rounds`
// keystrokes into the note of the given id.
const KEYSTROKES = `
  const [id, rounds, done] = arguments;
  const field = window.__benchNotes[id];
  const afterRendering = () => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    requestAnimationFrame(() => channel.port2.postMessage(null));
  });
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  let input = 0;
  const atInput = () => { input = performance.now(); };
  window.addEventListener("input", atInput, true);
  (async () => {
    field.focus();
    const middle = Math.floor(field.value.length / 2);
    field.setSelectionRange(middle, middle);
    await afterRendering();
    const times = [];
    for (let i = 0; i < rounds; i++) {
      await afterRendering();
      await sleep(20 + Math.random() * 17);
      const start = performance.now();
      document.execCommand("insertText", false, "x");
      await Promise.resolve();
      const committed = performance.now();
      await afterRendering();
      times.push([input - start, committed - input, performance.now() - start]);
    }
    window.removeEventListener("input", atInput, true);
    done(times);
  })().catch((error) => done(String(error)));
`;

type Times = number[][];

describe.skipIf(!CAN_RUN)("typing in a note of 1 MiB in the real program", () => {
  it("times keystrokes in a note of 1 MiB against a small note", async () => {
    const folders = new UserFolders();
    mkdirSync(folders.appLocalData, { recursive: true });
    const text = hugeText();
    const board = {
      appTitle: "Title",
      items: [
        note("small", "A short note of a few words"),
        note("huge", text),
        ...benchBoard(0, 0, 8),
      ],
      theme: "light",
      rowScale: 1,
      dropShadowsEnabled: false,
    };
    writeFileSync(folders.boardFile, JSON.stringify(board, null, 2));
    const program = await TesseryRun.start(folders);
    try {
      await program.waitForBoard(60_000);
      const { session } = program;
      await session.waitForElement(".row-note-text");
      await (await session.find('button[title="Edit rows"]')).click();
      const length = await session.executeAsync<number>(`
        const done = arguments[arguments.length - 1];
        setTimeout(() => {
          const [small, huge] = document.querySelectorAll(".row-note-text");
          window.__benchNotes = { small, huge };
          done(huge.value.length);
        }, 500);
      `);
      if (length !== text.length) throw new Error(`the huge note holds ${length} characters`);
      const times: Record<string, Times> = { small: [], huge: [] };
      for (let batch = 0; batch < BATCHES; batch++) {
        for (const id of ["small", "huge"]) {
          const result = await session.executeAsync<Times | string>(KEYSTROKES, id, BATCH);
          if (typeof result === "string") throw new Error(result);
          times[id].push(...result);
        }
      }
      const mean = (id: string, column: number) => middleMean(times[id].map((t) => t[column]));
      const figures = (id: string) => ({
        "engine's edit, ms": mean(id, 0),
        "page's handling and commit, ms": mean(id, 1),
        "to next frame, ms": mean(id, 2),
      });
      console.table({ "small note": figures("small"), "note of 1 MiB": figures("huge") });
      benchResult(
        "typing in a note of 1 MiB, to next frame (WebKitGTK)",
        mean("huge", 2),
        mean("small", 2),
        "ms",
        2,
      );
      benchResult(
        "typing in a note of 1 MiB, the engine's edit (WebKitGTK)",
        mean("huge", 0),
        mean("small", 0),
        "ms",
        null,
      );
      benchResult(
        "typing in a note of 1 MiB, the page's handling and commit (WebKitGTK)",
        mean("huge", 1),
        mean("small", 1),
        "ms",
        null,
      );
    } finally {
      await program.stop();
    }
  });
});
