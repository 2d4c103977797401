// Tells the page that it runs inside the host, and makes the bridge object
// that the following scripts fill.
Object.defineProperty(window, "isHost", { value: true });
if (!("__HOST_INTERNALS__" in window)) {
  Object.defineProperty(window, "__HOST_INTERNALS__", { value: { plugins: {} } });
}
