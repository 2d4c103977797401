// A small WebDriver client over fetch, enough to drive the real program through WebKitWebDriver:
// sessions, elements, clicks, keys and scripts. Every request and every wait is bounded.
import { spawn, type ChildProcess } from "node:child_process";
import { createServer } from "node:net";

export const WEBDRIVER_PATH = process.env.WEBKIT_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

export class WebDriverError extends Error {
  constructor(
    message: string,
    readonly code?: string,
  ) {
    super(message);
    this.name = "WebDriverError";
  }
}

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Polls `probe` until it gives something other than undefined, null or false. */
export async function waitFor<T>(
  what: string,
  probe: () => Promise<T | undefined | null | false> | T | undefined | null | false,
  timeoutMs = 10_000,
  intervalMs = 20,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== null && value !== false) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      const reason = lastError instanceof Error ? ` (last error: ${lastError.message})` : "";
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${reason}`);
    }
    await sleep(intervalMs);
  }
}

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() =>
        typeof address === "object" && address
          ? resolve(address.port)
          : reject(new Error("no port")),
      );
    });
  });
}

async function call<T>(
  base: string,
  method: string,
  path: string,
  body?: unknown,
  timeoutMs = 30_000,
): Promise<T> {
  let response: Response;
  try {
    response = await fetch(base + path, {
      method,
      headers: body === undefined ? undefined : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
  } catch (error) {
    throw new WebDriverError(`${method} ${path}: ${(error as Error).message}`);
  }
  const text = await response.text();
  let value: unknown = null;
  try {
    value = (JSON.parse(text) as { value: unknown }).value;
  } catch {
    throw new WebDriverError(`${method} ${path}: HTTP ${response.status}: ${text.slice(0, 200)}`);
  }
  if (!response.ok) {
    const failure = value as { error?: string; message?: string };
    throw new WebDriverError(
      `${method} ${path}: ${failure?.error}: ${failure?.message}`,
      failure?.error,
    );
  }
  return value as T;
}

/** One WebKitWebDriver process; the programs it starts inherit its environment. */
export class WebDriver {
  private constructor(
    private readonly child: ChildProcess,
    readonly base: string,
    private readonly output: string[],
  ) {}

  static async start(env: NodeJS.ProcessEnv, timeoutMs = 10_000): Promise<WebDriver> {
    const port = await freePort();
    const output: string[] = [];
    const child = spawn(WEBDRIVER_PATH, [`--port=${port}`, "--host=127.0.0.1"], {
      env,
      stdio: ["ignore", "pipe", "pipe"],
    });
    child.stdout?.on("data", (chunk) => output.push(String(chunk)));
    child.stderr?.on("data", (chunk) => output.push(String(chunk)));
    const driver = new WebDriver(child, `http://127.0.0.1:${port}`, output);
    try {
      await waitFor(
        "WebKitWebDriver to listen",
        async () => {
          if (child.exitCode !== null)
            throw new Error(`WebKitWebDriver exited: ${output.join("")}`);
          return (await call<{ ready: boolean }>(driver.base, "GET", "/status", undefined, 1000))
            .ready;
        },
        timeoutMs,
        50,
      );
    } catch (error) {
      await driver.stop();
      throw error;
    }
    return driver;
  }

  get pid(): number {
    return this.child.pid!;
  }

  /** What the driver wrote to its standard streams. */
  log(): string {
    return this.output.join("");
  }

  /** Starts `binary` with `args` and opens a session on its window. */
  async newSession(binary: string, args: string[] = [], timeoutMs = 30_000): Promise<Session> {
    const value = await call<{ sessionId: string }>(
      this.base,
      "POST",
      "/session",
      {
        capabilities: {
          alwaysMatch: { "webkitgtk:browserOptions": { binary, args } },
        },
      },
      timeoutMs,
    );
    return new Session(this.base, value.sessionId);
  }

  /** Ends the driver process; bounded, never throws. */
  async stop(timeoutMs = 5000): Promise<void> {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    const exited = new Promise<void>((resolve) => this.child.once("exit", () => resolve()));
    this.child.kill("SIGTERM");
    const timer = sleep(timeoutMs).then(() => this.child.kill("SIGKILL"));
    await Promise.race([exited, timer]);
  }
}

type ElementReference = { [ELEMENT_KEY]: string };

export class Session {
  constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  private call<T>(method: string, path: string, body?: unknown, timeoutMs?: number) {
    return call<T>(this.base, method, `/session/${this.id}${path}`, body, timeoutMs);
  }

  title(): Promise<string> {
    return this.call("GET", "/title");
  }

  execute<T>(script: string, ...args: unknown[]): Promise<T> {
    return this.call("POST", "/execute/sync", { script, args });
  }

  /** Runs `script` with a last argument that it calls with its result. */
  executeAsync<T>(script: string, ...args: unknown[]): Promise<T> {
    return this.call("POST", "/execute/async", { script, args });
  }

  async find(css: string): Promise<Element> {
    const value = await this.call<ElementReference>("POST", "/element", {
      using: "css selector",
      value: css,
    });
    return new Element(this, value[ELEMENT_KEY]);
  }

  /** Waits until an element matches `css`. */
  waitForElement(css: string, timeoutMs = 10_000): Promise<Element> {
    return waitFor(`an element matching ${css}`, () => this.find(css), timeoutMs, 50);
  }

  /** Resizes the window; the driver answers once the window has its new size. */
  async setWindowSize(width: number, height: number): Promise<void> {
    await this.call("POST", "/window/rect", { width, height });
  }

  /** Sends `keys` to the focused element as one key sequence. */
  async keys(keys: string): Promise<void> {
    const actions = [...keys].flatMap((key) => [
      { type: "keyDown", value: key },
      { type: "keyUp", value: key },
    ]);
    await this.call("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
    await this.call("DELETE", "/actions");
  }

  /** @internal */
  elementCall<T>(element: string, method: string, path: string, body?: unknown) {
    return this.call<T>(method, `/element/${element}${path}`, body);
  }

  /** Ends the session; the driver then closes the program if it still runs. Never throws. */
  async delete(timeoutMs = 10_000): Promise<void> {
    await this.call("DELETE", "", undefined, timeoutMs).catch(() => {});
  }
}

export class Element {
  constructor(
    private readonly session: Session,
    readonly id: string,
  ) {}

  click(): Promise<void> {
    return this.session.elementCall(this.id, "POST", "/click", {});
  }

  /** Types `text` into the element (WebDriver key codes such as "\uE014" for the right arrow too). */
  type(text: string): Promise<void> {
    return this.session.elementCall(this.id, "POST", "/value", { text });
  }

  property<T>(name: string): Promise<T> {
    return this.session.elementCall(this.id, "GET", `/property/${name}`);
  }

  attribute(name: string): Promise<string | null> {
    return this.session.elementCall(this.id, "GET", `/attribute/${name}`);
  }
}
