// The page's bridge in the real program, through one WebDriver session:
// greet over the command origin, the command origin's refusals, the switch to
// the message channel, and the event delivery function.
// Env: TESSERY (the program), PORT (the driver's).
import { call, checker, openSession } from "./driver_session.mjs";

const { check, tally } = checker();
const { id, run, close } = await openSession();

try {
  await call("POST", `/session/${id}/timeouts`, { script: 20_000 });

  check(
    await run(`return [window.isHost, __HOST_INTERNALS__.metadata.currentWindow.label,
                       __HOST_INTERNALS__.metadata.currentWebview.label,
                       __HOST_INTERNALS__.plugins.path];`),
    [true, "main", "main", { sep: "/", delimiter: ":" }],
    "bridge object",
  );

  check(
    await run(`return [await __HOST_INTERNALS__.invoke("greet", { name: "Ada" }),
                       await __HOST_INTERNALS__.invoke("greet", { name: "" })];`),
    [
      "Hello, Ada! You've been greeted from the host.",
      "Hello, ! You've been greeted from the host.",
    ],
    "greet over the command origin",
  );

  check(
    await run(`const caught = (p) => p.then((v) => ["resolved", v], (e) => ["rejected", e]);
               return [
                 await caught(__HOST_INTERNALS__.invoke("greet", {})),
                 await caught(__HOST_INTERNALS__.invoke("greet", { name: 5 })),
                 await caught(__HOST_INTERNALS__.invoke("greet ", { name: "x" })),
                 await caught(__HOST_INTERNALS__.invoke("plugin:nothing|here")),
               ];`),
    [
      [
        "rejected",
        "invalid args `name` for command `greet`: command greet missing required key name",
      ],
      [
        "rejected",
        "invalid args `name` for command `greet`: invalid type: integer `5`, expected a string",
      ],
      ["rejected", "Command greet  not found"],
      ["rejected", "Command plugin:nothing|here not allowed by ACL"],
    ],
    "refusals and argument errors",
  );

  check(
    await run(`const r = await fetch("ipc://localhost/greet", { method: "POST", body: "{}",
                 headers: { "Content-Type": "application/json" } });
               const g = await fetch("ipc://localhost/greet");
               return [r.status, r.headers.get("Content-Type"), await r.text(),
                       g.status, await g.text()];`),
    [500, "text/plain", "missing Host-Invoke-Key header", 405, "only POST and OPTIONS are allowed"],
    "refusals of the command origin",
  );

  check(
    await run(`const data = await __HOST_INTERNALS__.invoke("greet", new Uint8Array([1]))
                 .catch((e) => e);
               return data;`),
    "invalid args `name` for command `greet`: command greet expected a value for key name but the IPC call used a bytes payload",
    "a byte body travels raw",
  );

  // A refused POST: from then on every command takes the message channel,
  // and the host answers by evaluating runCallback.
  check(
    await run(`const warnings = [];
               const warn = console.warn;
               console.warn = (...a) => { warnings.push(a.map(String).join(" ")); };
               const realFetch = window.fetch;
               let posts = 0;
               window.fetch = (...a) => { posts++; return Promise.reject(new TypeError("refused")); };
               const first = await __HOST_INTERNALS__.invoke("greet", { name: "C" });
               const second = await __HOST_INTERNALS__.invoke("greet", { name: "D" });
               const refused = await __HOST_INTERNALS__.invoke("plugin:fs|remove", {}).catch((e) => e);
               window.fetch = realFetch;
               const third = await __HOST_INTERNALS__.invoke("greet", { name: "E" });
               console.warn = warn;
               return [first, second, refused, third, posts, warnings.length];`),
    [
      "Hello, C! You've been greeted from the host.",
      "Hello, D! You've been greeted from the host.",
      "Command plugin:fs|remove not allowed by ACL",
      "Hello, E! You've been greeted from the host.",
      1,
      1,
    ],
    "the message channel after a refused POST",
  );

  check(
    await run(`const warnings = [];
               const warn = console.warn;
               console.warn = (...a) => { warnings.push(a.map(String).join(" ")); };
               const log = [];
               const deliver = window.__internal_unstable_listeners_function_id__;
               deliver({ event: "nobody", payload: 1 }, [0]);
               // The board's own listen may have made the table already.
               if (!window.__internal_unstable_listeners_object_id__)
                 Object.defineProperty(window, "__internal_unstable_listeners_object_id__",
                                       { value: Object.create(null) });
               const table = window.__internal_unstable_listeners_object_id__;
               Object.defineProperty(table, "ev", { value: Object.create(null) });
               const add = (n, name) => Object.defineProperty(table.ev, n, { configurable: true,
                 value: { target: { kind: "Any" },
                          handlerId: __HOST_INTERNALS__.transformCallback((e) => log.push([name, e.id])) } });
               add(1, "a"); add(2, "b");
               deliver({ event: "ev", payload: null }, [1, 2, 3]);
               __HOST_EVENT_INTERNALS__.unregisterListener("ev", 1);
               deliver({ event: "ev", payload: null }, [1, 2]);
               console.warn = warn;
               return [log, 1 in table.ev, warnings.length];`),
    [
      [
        ["a", 1],
        ["b", 2],
        ["b", 2],
      ],
      true,
      1,
    ],
    "event delivery, a forgotten listener and the missing-callback warning",
  );
} finally {
  await close();
}
console.log(`${tally.passes} passed, ${tally.failures} failed`);
process.exit(tally.failures ? 1 : 0);
