// Renders the board view against a fake host bridge, a fake clipboard and a recorded
// new-window request, so tests see exactly what the page asks of the outside world.
import { render } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { AppData } from "../model";
import { BoardView } from "../view/BoardView";

// Testing Library lets React settle by waiting on a zero timeout, and advances that timeout
// itself only on fake timers it recognises by this global; without it every interaction
// under vitest's fake timers would wait forever.
Object.assign(globalThis, {
  jest: { advanceTimersByTime: (ms: number) => vi.advanceTimersByTime(ms) },
});

// A test clicks and types through the whole board; on a shared, busy machine that can take
// longer than the default five seconds without anything being wrong.
vi.setConfig({ testTimeout: 30_000 });

type Handler = (args: unknown, options?: { headers?: Record<string, string> }) => unknown;

export interface HostCall {
  readonly cmd: string;
  readonly args: unknown;
}

export interface FakeBridge {
  readonly calls: HostCall[];
  /** The local-data folder that the file commands work on: file name to bytes. */
  readonly files: Map<string, Uint8Array>;
  /** Answers `cmd` with the handler's result; a throwing handler rejects the command. */
  respond(cmd: string, handler: Handler): void;
  /** The arguments of every call of `cmd`, in order. */
  argsOf(cmd: string): unknown[];
}

type FileArgs = { path: string };

/** The file commands of the board, over an in-memory folder, as the host answers them. */
function fileCommands(files: Map<string, Uint8Array>): Record<string, Handler> {
  return {
    "plugin:fs|exists": (args) => files.has((args as FileArgs).path),
    "plugin:fs|read_text_file": (args) => {
      const bytes = files.get((args as FileArgs).path);
      if (!bytes) throw "No such file or directory (os error 2)";
      return [...bytes];
    },
    "plugin:fs|write_text_file": (args, options) => {
      const name = decodeURIComponent(options!.headers!.path);
      if (JSON.parse(options!.headers!.options).createNew && files.has(name)) {
        throw "File exists (os error 17)";
      }
      files.set(name, (args as Uint8Array).slice());
      return null;
    },
  };
}

function installFakeBridge(files: Map<string, Uint8Array>): FakeBridge {
  const calls: HostCall[] = [];
  const handlers = new Map<string, Handler>(
    Object.entries({ ...fileCommands(files), "plugin:event|listen": () => 1 }),
  );
  let nextCallback = 1;
  const bridge = {
    metadata: { currentWindow: { label: "main" }, currentWebview: { label: "main" } },
    invoke(cmd: string, args: unknown = {}, options?: { headers?: Record<string, string> }) {
      calls.push({ cmd, args });
      const handler = handlers.get(cmd);
      return new Promise((resolve) => resolve(handler ? handler(args, options) : null));
    },
    transformCallback: () => nextCallback++,
    unregisterCallback: () => {},
  };
  Object.defineProperty(window, "__HOST_INTERNALS__", { value: bridge, configurable: true });
  Object.defineProperty(window, "__HOST_EVENT_INTERNALS__", {
    value: { unregisterListener: () => {} },
    configurable: true,
  });
  return {
    calls,
    files,
    respond: (cmd, handler) => handlers.set(cmd, handler),
    argsOf: (cmd) => calls.filter((call) => call.cmd === cmd).map((call) => call.args),
  };
}

export interface RenderBoardOptions {
  /** The board to start from in place of the default one. */
  readonly board?: Partial<AppData>;
  /** Files of the local-data folder at start; none by default. */
  readonly files?: Record<string, string | Uint8Array>;
}

export function renderBoard(options: RenderBoardOptions = {}) {
  const files = new Map<string, Uint8Array>();
  for (const [name, content] of Object.entries(options.files ?? {})) {
    files.set(name, typeof content === "string" ? new TextEncoder().encode(content) : content);
  }
  const bridge = installFakeBridge(files);
  // Input steps wait on the page's timers, so tests may run on fake ones.
  const user = userEvent.setup({
    advanceTimers: (ms) => {
      if (vi.isFakeTimers()) vi.advanceTimersByTime(ms);
    },
  });
  // After userEvent.setup, which puts its own clipboard stub in place.
  const writeText = vi.fn((_text: string) => Promise.resolve());
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  const open = vi.spyOn(window, "open").mockImplementation(() => null);
  const view = render(<BoardView initial={options.board} />);
  return { ...view, user, bridge, writeText, open };
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});
