import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { launchChromium } from "./support/chromium";
import {
  INVOKE_KEY,
  openBridgePage,
  startCommandOrigin,
  type Answer,
  type BridgePage,
  type CommandOrigin,
  type SeenRequest,
} from "./bridge_harness";

const json = (value: unknown, ok = true): Answer => ({
  headers: { "Host-Response": ok ? "ok" : "error", "Content-Type": "application/json" },
  body: JSON.stringify(value),
});

// The stand-in answers like the host for a few commands.
function standIn(request: SeenRequest): Answer {
  switch (request.command) {
    case "greet": {
      const { name } = JSON.parse(request.body.toString());
      return json(`Hello, ${name}! You've been greeted from the host.`);
    }
    case "echo":
      return json({ body: request.body.toString("latin1"), headers: request.headers });
    case "fails":
      return json("Command fails not found", false);
    case "broken":
      return {
        status: 500,
        headers: { "Content-Type": "text/plain" },
        body: "missing Host-Callback header",
      };
    case "raw":
      return {
        headers: { "Host-Response": "ok", "Content-Type": "application/octet-stream" },
        body: Buffer.from([0, 1, 255]),
      };
    case "refused":
      return { refuse: true };
    default:
      return json(`Command ${request.command} not found`, false);
  }
}

declare global {
  interface Window {
    __HOST_INTERNALS__: {
      invoke(cmd: string, payload?: unknown, options?: unknown): Promise<unknown>;
      runCallback(id: number, data: unknown): void;
      transformCallback(cb?: (d: unknown) => void, once?: boolean): number;
      unregisterCallback(id: number): void;
      callbacks: Map<number, unknown>;
      metadata: { currentWindow: { label: string }; currentWebview: { label: string } };
      plugins: { path: { sep: string; delimiter: string } };
      postMessage: unknown;
      convertFileSrc(path: string, protocol?: string): string;
    };
    __HOST_EVENT_INTERNALS__: { unregisterListener(event: string, id: number): void };
    __internal_unstable_listeners_function_id__(e: unknown, ids: number[]): void;
    isHost: boolean;
  }
}

let browser: Browser;
let origin: CommandOrigin;
let pageUrl: string;
let bridge: BridgePage;

beforeAll(async () => {
  browser = await launchChromium();
  origin = await startCommandOrigin(standIn);
  // Another host name makes the page's origin differ from the command origin.
  pageUrl = origin.url.replace("127.0.0.1", "localhost") + "/";
});
afterAll(async () => {
  await bridge?.close();
  await origin?.close();
  await browser?.close();
});
beforeEach(async () => {
  await bridge?.close();
  origin.seen.length = 0;
  bridge = await openBridgePage(browser, pageUrl, origin.url);
});

describe("the bridge object", () => {
  it("gives the labels, the path object and the host flag, and hides the key", async () => {
    const facts = await bridge.page.evaluate((key) => {
      const b = window.__HOST_INTERNALS__;
      const members = Object.getOwnPropertyNames(b).map((n) => {
        const v = (b as unknown as Record<string, unknown>)[n];
        return typeof v === "function" ? v.toString() : (JSON.stringify(v) ?? "");
      });
      const descriptor = Object.getOwnPropertyDescriptor(window, "isHost")!;
      return {
        metadata: b.metadata,
        path: b.plugins.path,
        isHost: window.isHost,
        isHostLocked: !descriptor.writable && !descriptor.configurable && !descriptor.enumerable,
        keyShown: members.some((m) => m.includes(key)),
        src: b.convertFileSrc("plugin:fs|exists", "ipc"),
      };
    }, INVOKE_KEY);
    expect(facts).toEqual({
      metadata: { currentWindow: { label: "main" }, currentWebview: { label: "main" } },
      path: { sep: "/", delimiter: ":" },
      isHost: true,
      isHostLocked: true,
      keyShown: false,
      src: `${origin.url}/ipc/plugin%3Afs%7Cexists`,
    });
  });
});

describe("invoke over the command origin", () => {
  it("resolves greet through the POST with the bridge's headers", async () => {
    const answer = await bridge.page.evaluate(() =>
      window.__HOST_INTERNALS__.invoke("greet", { name: "Ada" }),
    );
    expect(answer).toBe("Hello, Ada! You've been greeted from the host.");
    const [request] = origin.seen;
    expect(request.method).toBe("POST");
    expect(request.headers["content-type"]).toBe("application/json");
    expect(request.headers["host-invoke-key"]).toBe(INVOKE_KEY);
    expect(request.headers["host-callback"]).toMatch(/^\d+$/);
    expect(request.headers["host-error"]).toMatch(/^\d+$/);
    expect(request.headers["origin"]).toBe(pageUrl.slice(0, -1));
    expect(request.body.toString()).toBe('{"name":"Ada"}');
    // Both callbacks are forgotten once the answer has arrived.
    expect(await bridge.page.evaluate(() => window.__HOST_INTERNALS__.callbacks.size)).toBe(0);
  });

  it.each([
    ["no payload", "undefined", "application/json", "{}"],
    [
      "a Map and a serialisation hook",
      `({ m: new Map([["a", 1]]), p: { __HOST_TO_IPC_KEY__: () => [1, 2] }, u: undefined,
          b: new Uint8Array([3, 4]), ab: new Uint8Array([5]).buffer })`,
      "application/json",
      '{"m":{"a":1},"p":[1,2],"b":[3,4],"ab":[5]}',
    ],
    ["a Uint8Array", "new Uint8Array([0, 200, 7])", "application/octet-stream", "\x00\xc8\x07"],
    ["an ArrayBuffer", "new Uint8Array([9]).buffer", "application/octet-stream", "\x09"],
  ])("sends %s as the body", async (_name, payload, contentType, body) => {
    const answer = (await bridge.page.evaluate(
      `window.__HOST_INTERNALS__.invoke("echo", ${payload}, { headers: { path: "a%2Fb", "Host-Invoke-Key": "forged" } })`,
    )) as { body: string; headers: Record<string, string> };
    expect(answer.headers["content-type"]).toBe(contentType);
    expect(answer.body).toBe(body);
    expect(answer.headers["path"]).toBe("a%2Fb");
    expect(answer.headers["host-invoke-key"]).toBe(INVOKE_KEY);
  });

  it("rejects with the parsed failure value or the plain text of a 500", async () => {
    const outcome = await bridge.page.evaluate(async () => {
      const caught = (p: Promise<unknown>) =>
        p.then(
          () => "resolved",
          (e: unknown) => e,
        );
      return [
        await caught(window.__HOST_INTERNALS__.invoke("fails")),
        await caught(window.__HOST_INTERNALS__.invoke("broken")),
      ];
    });
    expect(outcome).toEqual(["Command fails not found", "missing Host-Callback header"]);
  });

  it("resolves a raw answer with an ArrayBuffer", async () => {
    const raw = await bridge.page.evaluate(async () => {
      const data = await window.__HOST_INTERNALS__.invoke("raw");
      return {
        isBuffer: data instanceof ArrayBuffer,
        bytes: [...new Uint8Array(data as ArrayBuffer)],
      };
    });
    expect(raw).toEqual({ isBuffer: true, bytes: [0, 1, 255] });
  });
});

describe("the message channel", () => {
  it("takes over for good after one refused POST", async () => {
    await bridge.page.evaluate(() => {
      const w = window as unknown as { results: unknown[] };
      w.results = [];
      window.__HOST_INTERNALS__.invoke("refused", { a: 1 }).then((r) => w.results.push(r));
    });
    await expect.poll(() => bridge.channel(), { timeout: 10_000 }).toHaveLength(1);
    await bridge.page.evaluate(() => {
      window.__HOST_INTERNALS__.invoke("greet", { name: "B" }, { headers: { path: "p" } });
      window.__HOST_INTERNALS__.invoke("raw", new Uint8Array([1, 2]));
    });
    const texts = await bridge.channel();
    expect(texts).toHaveLength(3);
    const messages = texts.map((t) => JSON.parse(t));
    expect(messages.map((m) => m.cmd)).toEqual(["refused", "greet", "raw"]);
    for (const m of messages) {
      expect(m.options.customProtocolIpcBlocked).toBe(true);
      expect(m.__HOST_INVOKE_KEY__).toBe(INVOKE_KEY);
      expect(typeof m.callback).toBe("number");
      expect(typeof m.error).toBe("number");
    }
    expect(messages[0].payload).toEqual({ a: 1 });
    expect(messages[1].options.headers).toEqual({ path: "p" });
    expect(messages[2].payload).toEqual([1, 2]);
    // Only the refused POST reached the command origin.
    expect(origin.seen.map((r) => r.command)).toEqual(["refused"]);
    expect(bridge.warnings.some((w) => w.includes("message channel"))).toBe(true);

    // The host answers by evaluating runCallback: raw bytes arrive as numbers.
    const results = await bridge.page.evaluate(
      async ([first]) => {
        window.__HOST_INTERNALS__.runCallback(first.callback, [7, 8]);
        await new Promise((resolve) => setTimeout(resolve, 0));
        return (window as unknown as { results: unknown[] }).results;
      },
      [messages[0]],
    );
    expect(results).toEqual([[7, 8]]);
  });
});

describe("callbacks and event delivery", () => {
  it("warns for an unknown callback and honours once", async () => {
    const calls = await bridge.page.evaluate(() => {
      const seen: unknown[] = [];
      const many = window.__HOST_INTERNALS__.transformCallback((d) => seen.push(["many", d]));
      const once = window.__HOST_INTERNALS__.transformCallback((d) => seen.push(["once", d]), true);
      for (const id of [many, once, many, once]) window.__HOST_INTERNALS__.runCallback(id, 1);
      window.__HOST_INTERNALS__.runCallback(12345, null);
      return seen;
    });
    expect(calls).toEqual([
      ["many", 1],
      ["once", 1],
      ["many", 1],
    ]);
    await expect.poll(() => bridge.warnings.length).toBe(2);
    expect(bridge.warnings.every((w) => w.includes("No callback is registered"))).toBe(true);
    expect(bridge.warnings[1]).toContain("12345");
  });

  it("delivers one event object to each listener with its own id", async () => {
    const result = await bridge.page.evaluate(() => {
      const log: unknown[] = [];
      const deliver = window.__internal_unstable_listeners_function_id__;
      deliver({ event: "nobody", payload: 1 }, [0, 1]); // no table yet: nothing happens

      // What the host's listen command defines in the page.
      const table = Object.create(null);
      Object.defineProperty(window, "__internal_unstable_listeners_object_id__", { value: table });
      Object.defineProperty(table, "ev", { value: Object.create(null) });
      const handler = (name: string) =>
        window.__HOST_INTERNALS__.transformCallback((e) => {
          const event = e as { id: number };
          log.push([name, event.id, event]);
        });
      Object.defineProperty(table.ev, 4, {
        value: { target: { kind: "Any" }, handlerId: handler("a") },
        configurable: true,
      });
      Object.defineProperty(table.ev, 9, {
        value: { target: { kind: "Window", label: "main" }, handlerId: handler("b") },
        configurable: true,
      });
      const data = { event: "ev", payload: { x: 1 } };
      deliver(data, [4, 7, 9]);
      const sameObject = (log[0] as unknown[])[2] === (log[1] as unknown[])[2];

      window.__HOST_EVENT_INTERNALS__.unregisterListener("ev", 4);
      window.__HOST_EVENT_INTERNALS__.unregisterListener("ev", 99);
      window.__HOST_EVENT_INTERNALS__.unregisterListener("missing", 4);
      deliver({ event: "ev", payload: null }, [4, 9]);
      return {
        calls: log.map((entry) => (entry as unknown[]).slice(0, 2)),
        sameObject,
        recordKept: 4 in table.ev,
      };
    });
    expect(result.calls).toEqual([
      ["a", 4],
      ["b", 9],
      ["b", 9],
    ]);
    expect(result.sameObject).toBe(true);
    expect(result.recordKept).toBe(true);
    await expect.poll(() => bridge.warnings.length).toBe(1);
    expect(bridge.warnings[0]).toContain("No callback is registered");
  });
});
