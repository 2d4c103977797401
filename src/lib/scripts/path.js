Object.defineProperty(window.__HOST_INTERNALS__.plugins, "path", {
  value: { sep: "/", delimiter: ":" },
});
