// Forgets a listener's handler; its record stays in the listener table, so a
// late delivery to it only meets the missing-callback warning.
Object.defineProperty(window, "__HOST_EVENT_INTERNALS__", {
  value: {
    unregisterListener: (event, id) => {
      const table = window["__internal_unstable_listeners_object_id__"];
      const listener = table && table[event] && table[event][id];
      if (listener) window.__HOST_INTERNALS__.unregisterCallback(listener.handlerId);
    },
  },
});
