// What the display tests share for talking to WebKitWebDriver: the HTTP call,
// waiting for the driver, one session with the real program, and a tally of
// checks. Env: TESSERY (the program), PORT (the driver's).
const base = `http://127.0.0.1:${process.env.PORT}`;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function call(method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(30_000),
  });
  const json = await response.json();
  if (!response.ok)
    throw new Error(`${method} ${path}: ${response.status} ${JSON.stringify(json)}`);
  return json.value;
}

async function waitForDriver() {
  for (let i = 0; i < 100; i++) {
    try {
      await call("GET", "/status");
      return;
    } catch {
      await sleep(100);
    }
  }
  throw new Error("the driver does not answer");
}

// Starts the program through the driver and waits until its page is shown.
// `run(body)` runs an async function body in the page and returns its result.
export async function openSession() {
  await waitForDriver();
  const session = await call("POST", "/session", {
    capabilities: {
      alwaysMatch: {
        "webkitgtk:browserOptions": { binary: process.env.TESSERY, args: ["--automation"] },
      },
    },
  });
  const id = session.sessionId;
  let url = "";
  for (let i = 0; i < 100 && !url.startsWith("tessery:"); i++) {
    url = String(await call("GET", `/session/${id}/url`));
    if (!url.startsWith("tessery:")) await sleep(100);
  }
  if (!url.startsWith("tessery:")) throw new Error("the board page did not load");
  const run = (body) =>
    call("POST", `/session/${id}/execute/async`, {
      script: `const done = arguments[arguments.length - 1];
               (async () => { ${body} })().then(done, (e) => done({ thrown: String(e) }));`,
      args: [],
    });
  const close = () => call("DELETE", `/session/${id}`).catch(() => {});
  return { id, url, run, close };
}

// Compares as JSON text and keeps count; the caller prints the tally.
export function checker() {
  const tally = { passes: 0, failures: 0 };
  const check = (actual, expected, what) => {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    if (a !== e) {
      tally.failures++;
      console.error(`FAIL ${what}: got ${a}, expected ${e}`);
    } else {
      tally.passes++;
      console.log(`ok ${what}`);
    }
  };
  return { check, tally };
}
