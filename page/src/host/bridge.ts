// The page's typed end of the host bridge. Every call the board makes to the
// host goes through this module; it reads the bridge object that the host's
// start-up scripts define before the page's own script runs.

/** Extra request headers of a command (for example "path" of a file write). */
export interface InvokeOptions {
  headers?: Record<string, string>;
}

/** Named arguments, or one byte block whose further values travel as headers. */
export type InvokeArgs = Record<string, unknown> | ArrayBuffer | ArrayBufferView | number[];

export interface HostMetadata {
  currentWindow: { label: string };
  currentWebview: { label: string };
}

/** The members of the host's bridge object that the page uses. */
export interface HostInternals {
  invoke<T>(cmd: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T>;
  transformCallback<T>(callback?: (response: T) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  metadata: HostMetadata;
}

export interface HostEventInternals {
  unregisterListener(event: string, eventId: number): void;
}

declare global {
  interface Window {
    __HOST_INTERNALS__?: HostInternals;
    __HOST_EVENT_INTERNALS__?: HostEventInternals;
  }
}

/** Thrown (as a rejection) when the page runs outside the host. */
export class HostUnavailableError extends Error {
  constructor() {
    super("the host bridge is not available");
    this.name = "HostUnavailableError";
  }
}

function internals(): HostInternals {
  const bridge = window.__HOST_INTERNALS__;
  if (!bridge) throw new HostUnavailableError();
  return bridge;
}

/**
 * Sends one command to the host. Resolves with its result (parsed JSON, or an
 * ArrayBuffer for a raw result) and rejects with the host's failure value, as
 * a rule the error text.
 */
export function invoke<T>(cmd: string, args: InvokeArgs = {}, options?: InvokeOptions): Promise<T> {
  try {
    return internals().invoke<T>(cmd, args, options);
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Registers a callback with the bridge and returns its number. */
export function transformCallback<T>(callback?: (response: T) => void, once = false): number {
  return internals().transformCallback<T>(callback, once);
}

/** The label of the window that runs this document ("main"), read without a command. */
export function currentWindowLabel(): string {
  return internals().metadata.currentWindow.label;
}
