// The few bridge calls that the board file needs, over the bridge object that the host's start-up
// scripts define. Kept in one module so that the rest of the board file never touches globals.

interface BridgeObject {
  invoke(
    cmd: string,
    payload?: unknown,
    options?: { headers?: Record<string, string> },
  ): Promise<unknown>;
  transformCallback(callback: (data: unknown) => unknown, once?: boolean): number;
  metadata: { currentWindow: { label: string } };
}

interface EventInternals {
  unregisterListener(event: string, eventId: number): void;
}

declare global {
  interface Window {
    __HOST_INTERNALS__?: BridgeObject;
    __HOST_EVENT_INTERNALS__?: EventInternals;
  }
}

function bridge(): BridgeObject {
  const object = window.__HOST_INTERNALS__;
  if (!object) throw new Error("the host's bridge object is missing");
  return object;
}

export async function invoke(
  cmd: string,
  payload?: unknown,
  options?: { headers?: Record<string, string> },
): Promise<unknown> {
  return bridge().invoke(cmd, payload ?? {}, options);
}

export function currentWindowLabel(): string {
  return bridge().metadata.currentWindow.label;
}

export type EventTarget = { kind: "Window" | "WebviewWindow"; label: string };

/** Subscribes `handler` to `event`; resolves with the function that ends the subscription. */
export async function listen(
  event: string,
  handler: (data: unknown) => void,
  target: EventTarget,
): Promise<() => void> {
  const id = bridge().transformCallback(handler);
  const eventId = (await invoke("plugin:event|listen", { event, target, handler: id })) as number;
  return () => {
    window.__HOST_EVENT_INTERNALS__?.unregisterListener(event, eventId);
    void invoke("plugin:event|unlisten", { event, eventId }).catch(() => {});
  };
}
