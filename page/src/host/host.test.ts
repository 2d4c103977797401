import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  HostUnavailableError,
  currentWindow,
  currentWindowLabel,
  invoke,
  listen,
  transformCallback,
  type HostEvent,
  type HostInternals,
} from "./index";

// A stand-in for the host's bridge object: records every call and answers
// listen with increasing listener numbers.
function installFakeBridge() {
  const calls: string[] = [];
  const callbacks = new Map<number, (data: unknown) => unknown>();
  let nextCallback = 100;
  let nextListener = 0;
  const bridge = {
    metadata: { currentWindow: { label: "main" }, currentWebview: { label: "main" } },
    invoke: vi.fn(async (cmd: string) => {
      calls.push(`invoke ${cmd}`);
      if (cmd === "plugin:event|listen") return nextListener++;
      return null;
    }),
    transformCallback: vi.fn((callback?: (data: unknown) => unknown, once = false) => {
      const id = nextCallback++;
      callbacks.set(id, (data) => {
        if (once) callbacks.delete(id);
        return callback?.(data);
      });
      return id;
    }),
    unregisterCallback: vi.fn((id: number) => void callbacks.delete(id)),
  };
  window.__HOST_INTERNALS__ = bridge as unknown as HostInternals;
  window.__HOST_EVENT_INTERNALS__ = {
    unregisterListener: vi.fn((event: string, id: number) => {
      calls.push(`unregisterListener ${event} ${id}`);
    }),
  };
  return { bridge, calls, callbacks };
}

describe("host bindings", () => {
  let fake: ReturnType<typeof installFakeBridge>;
  beforeEach(() => {
    fake = installFakeBridge();
  });
  afterEach(() => {
    delete window.__HOST_INTERNALS__;
    delete window.__HOST_EVENT_INTERNALS__;
  });

  it("invoke passes an empty object when no arguments are given", async () => {
    await invoke("greet");
    expect(fake.bridge.invoke).toHaveBeenCalledWith("greet", {}, undefined);
    const bytes = new Uint8Array([1, 2]);
    await invoke("plugin:fs|write_text_file", bytes, { headers: { path: "a" } });
    expect(fake.bridge.invoke).toHaveBeenLastCalledWith("plugin:fs|write_text_file", bytes, {
      headers: { path: "a" },
    });
  });

  it("transformCallback registers a callback that is not once by default", () => {
    const seen: unknown[] = [];
    const id = transformCallback((data) => seen.push(data));
    expect(fake.bridge.transformCallback).toHaveBeenCalledWith(expect.any(Function), false);
    fake.callbacks.get(id)!(1);
    fake.callbacks.get(id)!(2);
    expect(seen).toEqual([1, 2]);
  });

  it("reads the current window's label from the metadata", () => {
    expect(currentWindowLabel()).toBe("main");
    expect(currentWindow().label).toBe("main");
    expect(fake.bridge.invoke).not.toHaveBeenCalled();
  });

  it.each([
    ["no options", undefined, { kind: "Any" }],
    ["a text target", { target: "main" }, { kind: "AnyLabel", label: "main" }],
    [
      "an object target",
      { target: { kind: "Webview" as const, label: "x" } },
      { kind: "Webview", label: "x" },
    ],
  ])("listen with %s sends the matching target", async (_name, options, target) => {
    await listen("ev", () => {}, options);
    expect(fake.bridge.invoke).toHaveBeenCalledWith(
      "plugin:event|listen",
      { event: "ev", target, handler: 100 },
      undefined,
    );
  });

  it("a window's listen targets that window and its handler receives events", async () => {
    const seen: HostEvent<null>[] = [];
    await currentWindow().listen<null>("host://close-requested", (e) => seen.push(e));
    expect(fake.bridge.invoke).toHaveBeenCalledWith(
      "plugin:event|listen",
      { event: "host://close-requested", target: { kind: "Window", label: "main" }, handler: 100 },
      undefined,
    );
    const event = { event: "host://close-requested", id: 0, payload: null };
    fake.callbacks.get(100)!(event);
    expect(seen).toEqual([event]);
  });

  it("unlisten forgets the handler first, then tells the host", async () => {
    await listen("a", () => {});
    const stop = await listen("ev", () => {});
    fake.calls.length = 0;
    await stop();
    expect(fake.calls).toEqual(["unregisterListener ev 1", "invoke plugin:event|unlisten"]);
    expect(fake.bridge.invoke).toHaveBeenLastCalledWith(
      "plugin:event|unlisten",
      { event: "ev", eventId: 1 },
      undefined,
    );
  });

  it("rejects instead of throwing outside the host", async () => {
    delete window.__HOST_INTERNALS__;
    await expect(invoke("greet")).rejects.toBeInstanceOf(HostUnavailableError);
    await expect(listen("ev", () => {})).rejects.toBeInstanceOf(HostUnavailableError);
  });
});
