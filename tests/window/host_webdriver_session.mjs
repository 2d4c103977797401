// One WebDriver session with the real program through WebKitWebDriver: the
// driver starts it with --automation, takes over its view, and reads the
// page's origin and title. Env: TESSERY (the program), PORT (the driver's).
import { call, openSession } from "./driver_session.mjs";

function expect(actual, expected, what) {
  if (actual !== expected)
    throw new Error(`${what}: got ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
}

const { id, url, close } = await openSession();
try {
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
  await close();
}
console.log("webdriver session ok");
