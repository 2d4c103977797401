// Pointer input through the WebDriver actions command, as a mouse gives it.
import type { Element, Session } from "./webdriver";

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

// The support's session sends the commands it needs; the actions command is sent through its
// request helper in the same way.
type Caller = { call(method: string, path: string, body?: unknown): Promise<unknown> };

/** Performs one sequence of pointer actions (the WebDriver actions command), then releases all. */
export async function pointer(session: Session, actions: unknown[]) {
  const caller = session as unknown as Caller;
  await caller.call("POST", "/actions", {
    actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }],
  });
  await caller.call("DELETE", "/actions");
}

/** A pointer position relative to the element's centre. */
export const at = (element: Element, x = 0, y = 0) => ({
  origin: { [ELEMENT_KEY]: element.id },
  x,
  y,
});
