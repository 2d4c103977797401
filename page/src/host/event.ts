// Subscribing to the host's events. The host keeps the subscription; the page
// keeps the handler as a bridge callback and forgets it when it unlistens.
import { currentWindowLabel, invoke, transformCallback } from "./bridge";

export type HostEventTarget =
  | { kind: "Any" }
  | { kind: "App" }
  | { kind: "AnyLabel"; label: string }
  | { kind: "Window"; label: string }
  | { kind: "Webview"; label: string }
  | { kind: "WebviewWindow"; label: string };

/** What a handler receives: the event's name, the listener number and the payload. */
export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventHandler<T> = (event: HostEvent<T>) => void;
export type UnlistenFn = () => Promise<void>;

export interface ListenOptions {
  /** A text names any target with that label; an object is the target itself. */
  target?: string | HostEventTarget;
}

function targetOf(options?: ListenOptions): HostEventTarget {
  const target = options?.target;
  if (typeof target === "string") return { kind: "AnyLabel", label: target };
  if (typeof target === "object" && target !== null) return target;
  return { kind: "Any" };
}

/** Ends a subscription: the handler is forgotten at once, then the host is told. */
export async function unlisten(event: string, eventId: number): Promise<void> {
  window.__HOST_EVENT_INTERNALS__?.unregisterListener(event, eventId);
  await invoke<null>("plugin:event|unlisten", { event, eventId });
}

/**
 * Subscribes `handler` to `event`. Resolves, once the host has recorded the
 * listener, with a function that ends the subscription.
 */
export async function listen<T>(
  event: string,
  handler: EventHandler<T>,
  options?: ListenOptions,
): Promise<UnlistenFn> {
  const eventId = await invoke<number>("plugin:event|listen", {
    event,
    target: targetOf(options),
    handler: transformCallback(handler),
  });
  return () => unlisten(event, eventId);
}

/** The window that runs this document. */
export interface HostWindow {
  readonly label: string;
  /** Listens to an event about this window only. */
  listen<T>(event: string, handler: EventHandler<T>): Promise<UnlistenFn>;
}

export function currentWindow(): HostWindow {
  const label = currentWindowLabel();
  return {
    label,
    listen: (event, handler) => listen(event, handler, { target: { kind: "Window", label } }),
  };
}
