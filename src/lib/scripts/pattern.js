// The command pattern of the configuration: messages go straight to the
// transport.
(function () {
  function deepFreeze(object) {
    for (const value of Object.values(object)) {
      if (typeof value === "object" && value !== null) deepFreeze(value);
    }
    return Object.freeze(object);
  }
  Object.defineProperty(window.__HOST_INTERNALS__, "__HOST_PATTERN__", {
    value: deepFreeze({ pattern: "brownfield" }),
  });
})();
