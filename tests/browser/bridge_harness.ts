// Runs the host's start-up scripts in Chromium against a stand-in for the
// command origin on loopback. The scripts are the files the host embeds,
// filled and ordered the way the host's script builder does it; only the
// private-origin form differs, so that "ipc" requests reach the stand-in.
import { readFileSync, readdirSync } from "node:fs";
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";

const SCRIPTS = join(import.meta.dirname, "../../src/lib/scripts");
export const INVOKE_KEY = "k3y!.Z85-text/like^A";

function script(name: string, fills: Record<string, string> = {}): string {
  let text = readFileSync(join(SCRIPTS, `${name}.js`), "utf8");
  for (const [key, value] of Object.entries(fills)) {
    text = text.split(`__TEMPLATE_${key}__`).join(JSON.stringify(value));
  }
  return text;
}

/** The start-up scripts in their registration order, with the groups' scripts after them. */
export function startupScripts(originFormat: string): string[] {
  const known = new Set(readdirSync(SCRIPTS).map((f) => f.replace(/\.js$/, "")));
  const order = [
    "ipc_channel",
    "bridge_object",
    "transport",
    "metadata",
    "pattern",
    "ipc_pattern",
    "core",
    "event_delivery",
    "opener_links",
    "path",
    "event_internals",
    "drag_region",
  ];
  for (const name of order) if (!known.has(name)) throw new Error(`no script ${name}`);
  return [
    script("ipc_channel"),
    script("bridge_object"),
    script("transport", { invoke_key: INVOKE_KEY }),
    script("metadata", { window_label: "main", webview_label: "main" }),
    [
      script("pattern"),
      script("ipc_pattern"),
      script("core", { origin_format: originFormat }),
      script("event_delivery"),
    ].join("\n"),
    script("opener_links"),
    script("path"),
    script("event_internals"),
    script("drag_region"),
  ];
}

export interface SeenRequest {
  method: string;
  command: string;
  headers: Record<string, string | string[] | undefined>;
  body: Buffer;
}

export interface Answer {
  status?: number;
  headers?: Record<string, string>;
  body?: string | Buffer;
  /** Answer without the CORS headers, so the browser refuses the answer to the page. */
  refuse?: boolean;
}

export type CommandStandIn = (request: SeenRequest) => Answer;

export interface CommandOrigin {
  url: string;
  seen: SeenRequest[];
  close(): Promise<void>;
}

function read(req: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    req.on("data", (c: Buffer) => chunks.push(c));
    req.on("end", () => resolve(Buffer.concat(chunks)));
    req.on("error", reject);
  });
}

/** Serves "/" as an empty page and "/ipc/<command>" as the command origin. */
export async function startCommandOrigin(answer: CommandStandIn): Promise<CommandOrigin> {
  const seen: SeenRequest[] = [];
  const cors = {
    "Access-Control-Allow-Origin": "*",
    "Access-Control-Expose-Headers": "Host-Response",
  };
  const server: Server = createServer(async (req, res) => {
    const url = new URL(req.url ?? "/", "http://x");
    if (!url.pathname.startsWith("/ipc/")) {
      res.writeHead(200, { "Content-Type": "text/html" }).end("<!doctype html><title>page</title>");
      return;
    }
    if (req.method === "OPTIONS") {
      res.writeHead(200, { ...cors, "Access-Control-Allow-Headers": "*" }).end();
      return;
    }
    const request: SeenRequest = {
      method: req.method ?? "",
      command: decodeURIComponent(url.pathname.slice("/ipc/".length)),
      headers: req.headers,
      body: await read(req),
    };
    seen.push(request);
    const a = answer(request);
    if (a.refuse) {
      res.writeHead(200, { "Content-Type": "text/plain" }).end("refused");
      return;
    }
    res.writeHead(a.status ?? 200, { ...cors, ...a.headers }).end(a.body ?? "");
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    seen,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

export interface BridgePage {
  page: Page;
  /** Texts the page posted on the message channel. */
  channel(): Promise<string[]>;
  warnings: string[];
  errors: string[];
  close(): Promise<void>;
}

/**
 * A page on `pageUrl` with the start-up scripts; its message channel records
 * what the page posts. The page's own origin differs from the command origin.
 */
export async function openBridgePage(
  browser: Browser,
  pageUrl: string,
  commandOrigin: string,
): Promise<BridgePage> {
  const context = await browser.newContext();
  const page = await context.newPage();
  const warnings: string[] = [];
  const errors: string[] = [];
  page.on("console", (m) => {
    if (m.type() === "warning") warnings.push(m.text());
    if (m.type() === "error") errors.push(m.text());
  });
  // Stands in for the view's script message handler named "ipc".
  await page.addInitScript(() => {
    const posted: string[] = [];
    (window as unknown as { __posted: string[] }).__posted = posted;
    (window as unknown as { webkit: unknown }).webkit = {
      messageHandlers: { ipc: { postMessage: (text: string) => posted.push(text) } },
    };
  });
  for (const s of startupScripts(`${commandOrigin}/{}`)) await page.addInitScript(s);
  await page.goto(pageUrl);
  return {
    page,
    channel: () => page.evaluate(() => (window as unknown as { __posted: string[] }).__posted),
    warnings,
    errors,
    close: () => context.close(),
  };
}
