// One WebDriver session with the real program through WebKitWebDriver: the
// driver starts it with --automation, takes over its view, and reads the
// page's origin and title. Env: TESSERY (the program), PORT (the driver's).
const base = `http://127.0.0.1:${process.env.PORT}`;

async function call(method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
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
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  throw new Error("the driver does not answer");
}

function expect(actual, expected, what) {
  if (actual !== expected)
    throw new Error(`${what}: got ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
}

await waitForDriver();
const session = await call("POST", "/session", {
  capabilities: {
    alwaysMatch: {
      "webkitgtk:browserOptions": { binary: process.env.TESSERY, args: ["--automation"] },
    },
  },
});
const id = session.sessionId;
try {
  let url = "";
  for (let i = 0; i < 100 && !url.startsWith("tessery:"); i++) {
    url = await call("GET", `/session/${id}/url`);
    if (!url.startsWith("tessery:")) await new Promise((r) => setTimeout(r, 100));
  }
  expect(url, "tessery://localhost/index.html", "page address");
  const page = await call("POST", `/session/${id}/execute/sync`, {
    script:
      "return [location.origin, window.isSecureContext, typeof crypto.randomUUID, document.contentType];",
    args: [],
  });
  expect(page[0], "tessery://localhost", "origin");
  expect(page[1], true, "secure context");
  expect(page[2], "function", "crypto.randomUUID");
  expect(page[3], "text/html", "content type");
  const opened = await call("POST", `/session/${id}/execute/sync`, {
    script: "return window.open('https://example.com/') === null;",
    args: [],
  });
  expect(opened, true, "window.open gives no window");
  const handles = await call("GET", `/session/${id}/window/handles`);
  expect(handles.length, 1, "window count");
} finally {
  await call("DELETE", `/session/${id}`);
}
console.log("webdriver session ok");
