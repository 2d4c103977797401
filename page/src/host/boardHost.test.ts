import type { HostInternals } from "./bridge";
import { boardHost, ExistingFile } from "./boardHost";

type Call = [cmd: string, args: unknown, options: unknown];

/** A bridge object that records every command and answers from `answers`. */
function installBridge(answers: Record<string, unknown> = {}) {
  const calls: Call[] = [];
  const callbacks = new Map<number, (data: unknown) => unknown>();
  const bridge = {
    metadata: { currentWindow: { label: "main" }, currentWebview: { label: "main" } },
    invoke: async (cmd: string, args: unknown, options: unknown) => {
      calls.push([cmd, args, options]);
      const answer = answers[cmd];
      if (answer instanceof Error) throw answer.message;
      return answer ?? null;
    },
    transformCallback: (callback: (data: unknown) => unknown) => {
      callbacks.set(callbacks.size + 1, callback);
      return callbacks.size;
    },
    unregisterCallback: (id: number) => void callbacks.delete(id),
  };
  const unregistered: number[] = [];
  window.__HOST_INTERNALS__ = bridge as unknown as HostInternals;
  window.__HOST_EVENT_INTERNALS__ = { unregisterListener: (_event, id) => unregistered.push(id) };
  const deliver = (id: number) =>
    callbacks.get(id)!({ event: "host://close-requested", id: 7, payload: null });
  return { calls, unregistered, deliver };
}

afterEach(() => {
  delete window.__HOST_INTERNALS__;
  delete window.__HOST_EVENT_INTERNALS__;
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("boardHost", () => {
  it.each<[string, () => Promise<unknown>, Call]>([
    [
      "exists",
      () => boardHost.exists("app-data.json"),
      ["plugin:fs|exists", { path: "app-data.json", options: { baseDir: 15 } }, undefined],
    ],
    [
      "readFile",
      () => boardHost.readFile("app-data.json"),
      ["plugin:fs|read_text_file", { path: "app-data.json", options: { baseDir: 15 } }, undefined],
    ],
    [
      "createDataFolder",
      () => boardHost.createDataFolder(),
      ["plugin:fs|mkdir", { path: ".", options: { baseDir: 15, recursive: true } }, undefined],
    ],
    [
      "writeFile replacing",
      () => boardHost.writeFile("app-data.json", new Uint8Array([123, 125]), ExistingFile.Replace),
      [
        "plugin:fs|write_text_file",
        new Uint8Array([123, 125]),
        { headers: { path: "app-data.json", options: '{"baseDir":15}' } },
      ],
    ],
    [
      "writeFile keeping an existing file",
      () => boardHost.writeFile("a b%.json", new Uint8Array([1]), ExistingFile.Keep),
      [
        "plugin:fs|write_text_file",
        new Uint8Array([1]),
        { headers: { path: "a%20b%25.json", options: '{"baseDir":15,"createNew":true}' } },
      ],
    ],
    [
      "destroyWindow",
      () => boardHost.destroyWindow(),
      ["plugin:window|destroy", { label: "main" }, undefined],
    ],
    [
      "setAlwaysOnTop",
      () => boardHost.setAlwaysOnTop(true),
      ["plugin:window|set_always_on_top", { label: "main", value: true }, undefined],
    ],
    [
      "openPath",
      () => boardHost.openPath(" /tmp/a file.txt"),
      ["plugin:opener|open_path", { path: " /tmp/a file.txt" }, undefined],
    ],
    [
      "openUrl",
      () => boardHost.openUrl("https://a.test/?q=1"),
      ["plugin:opener|open_url", { url: "https://a.test/?q=1" }, undefined],
    ],
  ])("%s sends its command", async (_name, operation, call) => {
    const { calls } = installBridge({ "plugin:fs|read_text_file": new ArrayBuffer(0) });
    await operation();
    expect(calls).toEqual([call]);
  });

  it.each<[string, unknown]>([
    ["an ArrayBuffer", new Uint8Array([0xef, 0xbb, 0xbf, 0x7b]).buffer],
    ["a list of byte values", [0xef, 0xbb, 0xbf, 0x7b]],
  ])("readFile takes the bytes from %s", async (_name, answer) => {
    installBridge({ "plugin:fs|read_text_file": answer });
    expect(await boardHost.readFile("app-data.json")).toEqual(
      new Uint8Array([0xef, 0xbb, 0xbf, 0x7b]),
    );
  });

  it("exists answers the host's boolean and rejects with the host's error", async () => {
    installBridge({ "plugin:fs|exists": true });
    expect(await boardHost.exists("app-data.json")).toBe(true);
    installBridge({ "plugin:fs|exists": new Error("forbidden path: x") });
    await expect(boardHost.exists("app-data.json")).rejects.toBe("forbidden path: x");
  });

  it("listens to this window's close requests and ends the subscription both ways", async () => {
    const { calls, unregistered } = installBridge({ "plugin:event|listen": 7 });
    const stop = await boardHost.onCloseRequested(async (event) => event.preventDefault());
    expect(calls).toEqual([
      [
        "plugin:event|listen",
        { event: "host://close-requested", target: { kind: "Window", label: "main" }, handler: 1 },
        undefined,
      ],
    ]);
    stop();
    await settle();
    expect(unregistered).toEqual([7]);
    expect(calls.at(-1)).toEqual([
      "plugin:event|unlisten",
      { event: "host://close-requested", eventId: 7 },
      undefined,
    ]);
  });

  it.each([
    ["destroys the window after a listener that does not mark the request", false, 1],
    ["leaves the window to a listener that marks the request", true, 0],
  ])("%s", async (_name, marks, destroys) => {
    const { calls, deliver } = installBridge({ "plugin:event|listen": 7 });
    let finish!: () => void;
    await boardHost.onCloseRequested(
      (event) =>
        new Promise<void>((resolve) => {
          if (marks) event.preventDefault();
          finish = resolve;
        }),
    );
    deliver(1);
    await settle();
    expect(calls.filter(([cmd]) => cmd === "plugin:window|destroy")).toHaveLength(0);
    finish();
    await settle();
    expect(calls.filter(([cmd]) => cmd === "plugin:window|destroy")).toHaveLength(destroys);
  });
});
