// The view's string-message channel, through which the page falls back when
// the command origin refuses its requests.
Object.defineProperty(window, "ipc", {
  value: Object.freeze({
    postMessage: (message) => window.webkit.messageHandlers.ipc.postMessage(message),
  }),
});
