Object.defineProperty(window.__HOST_INTERNALS__, "ipc", {
  value: Object.freeze((message) => window.__HOST_INTERNALS__.postMessage(message)),
});
