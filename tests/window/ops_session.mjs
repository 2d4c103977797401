// One case of the window and event operations in the real program.
// Env: TESSERY (the program's wrapper), PORT (the driver's), WORK (the
// case's folder, where the wrapper leaves the exit code), SEND_CLOSE (the
// close-request helper), CASE.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";

import { call, checker, openSession, sleep } from "./driver_session.mjs";

const work = process.env.WORK;
const { check, tally } = checker();

async function until(what, test, tries = 100) {
  for (let i = 0; i < tries; i++) {
    const value = await test();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

function windowId() {
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Tessery$"])
      .toString()
      .trim()
      .split("\n")[0];
  } catch {
    return "";
  }
}

function keptAbove(id) {
  return execFileSync("xprop", ["-id", id, "_NET_WM_STATE"])
    .toString()
    .includes("_NET_WM_STATE_ABOVE");
}

const exitCode = () =>
  existsSync(`${work}/exit-code`) ? readFileSync(`${work}/exit-code`, "utf8").trim() : "";

const { id, run, close } = await openSession();
const invoke = (cmd, args) =>
  run(`return await __HOST_INTERNALS__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)})
              .catch((e) => ({ rejected: e }));`);

await call("POST", `/session/${id}/timeouts`, { script: 20_000 });
const win = await until("the window", async () => windowId());

// The board subscribes to its own close request once it has loaded; the
// cases below take that listener away first, so that only theirs counts.
const closeEvent = "host://close-requested";
async function dropBoardListeners() {
  await until("the board's close listener", () =>
    run(`const t = window.__internal_unstable_listeners_object_id__;
         return !!(t && t["${closeEvent}"] && Object.getOwnPropertyNames(t["${closeEvent}"]).length);`),
  );
  await run(`const t = window.__internal_unstable_listeners_object_id__["${closeEvent}"];
             for (const n of Object.getOwnPropertyNames(t)) {
               __HOST_EVENT_INTERNALS__.unregisterListener("${closeEvent}", Number(n));
               await __HOST_INTERNALS__.invoke("plugin:event|unlisten",
                                               { event: "${closeEvent}", eventId: Number(n) });
             }`);
}
// A listener that appends one line per event to a file, so the count
// survives the end of the program.
const listen = (target) =>
  run(`window.__opsEvents = [];
       const handler = __HOST_INTERNALS__.transformCallback((e) => {
         window.__opsEvents.push(e.payload);
         __HOST_INTERNALS__.invoke("plugin:fs|write_text_file", new TextEncoder().encode("event\\n"),
           { headers: { path: encodeURIComponent("${work}/events"),
                        options: JSON.stringify({ append: true }) } });
       });
       return await __HOST_INTERNALS__.invoke("plugin:event|listen",
         { event: "${closeEvent}", target: ${JSON.stringify(target)}, handler });`);
// The page goes away with its window, so the call cannot wait for an answer.
const destroy = () =>
  call("POST", `/session/${id}/execute/sync`, {
    script: `__HOST_INTERNALS__.invoke("plugin:window|destroy", {}).catch(() => {});`,
    args: [],
  }).catch(() => {});
const sendClose = () => execFileSync(process.env.SEND_CLOSE, [win]);
const eventLines = () =>
  existsSync(`${work}/events`) ? readFileSync(`${work}/events`, "utf8").split("\n").length - 1 : 0;

try {
  switch (process.env.CASE) {
    case "pin": {
      check(keptAbove(win), false, "not kept above at start");
      check(await invoke("plugin:window|set_always_on_top", { value: true }), null, "pin answer");
      check(await until("_NET_WM_STATE_ABOVE", () => keptAbove(win)), true, "kept above");
      await invoke("plugin:window|set_always_on_top", { value: true });
      await invoke("plugin:window|set_always_on_top", { label: "main", value: false });
      check(await until("release", () => !keptAbove(win)), true, "released");
      check(
        await invoke("plugin:window|set_always_on_top", { label: "nope", value: true }),
        { rejected: "window not found" },
        "unknown label",
      );
      // The file commands of the board, in the real program.
      check(
        await run(`const i = __HOST_INTERNALS__;
          await i.invoke("plugin:fs|mkdir", { path: ".", options: { baseDir: 15, recursive: true } });
          await i.invoke("plugin:fs|write_text_file", new TextEncoder().encode("{\\"a\\":1}"),
            { headers: { path: encodeURIComponent("ops.json"), options: JSON.stringify({ baseDir: 15 }) } });
          const bytes = await i.invoke("plugin:fs|read_text_file", { path: "ops.json", options: { baseDir: 15 } });
          return [await i.invoke("plugin:fs|exists", { path: "ops.json", options: { baseDir: 15 } }),
                  new TextDecoder().decode(new Uint8Array(bytes)),
                  await i.invoke("plugin:fs|exists", { path: "../x" }).catch((e) => e)];`),
        [
          true,
          '{"a":1}',
          "invalid args `path` for command `exists`: path is not safe: cannot traverse directory, rewrite the path without the use of `../`",
        ],
        "file commands",
      );
      check(readFileSync(`${work}/data/com.orvik.velmora/ops.json`, "utf8"), '{"a":1}', "on disk");
      check(
        await invoke("plugin:opener|open_url", { url: "HTTPS://example.com" }),
        { rejected: "Not allowed to open url HTTPS://example.com" },
        "opener refusal",
      );
      await destroy();
      check(await until("the end of the program", () => exitCode()), "0", "exit code");
      break;
    }
    case "close-held": {
      await dropBoardListeners();
      await listen({ kind: "Window", label: "main" });
      sendClose();
      await until("the first event", () => eventLines() === 1);
      sendClose();
      await until("the second event", () => eventLines() === 2);
      check(await run(`return window.__opsEvents;`), [null, null], "one event per request");
      check(windowId() !== "", true, "the window stays");
      await destroy();
      check(await until("the end of the program", () => exitCode()), "0", "exit code");
      await sleep(500);
      check(eventLines(), 2, "destroy raises no close request");
      break;
    }
    case "close-any":
    case "close-unlisten": {
      await dropBoardListeners();
      if (process.env.CASE === "close-any") {
        await listen({ kind: "Any" });
      } else {
        const n = await listen({ kind: "Window", label: "main" });
        await invoke("plugin:event|unlisten", { event: closeEvent, eventId: n });
      }
      sendClose();
      check(await until("the end of the program", () => exitCode()), "0", "closes at once");
      break;
    }
    default:
      throw new Error(`unknown case ${process.env.CASE}`);
  }
} finally {
  await close();
}
process.exit(tally.failures ? 1 : 0);
