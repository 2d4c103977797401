// Called by the host with an event and the numbers of the listeners that
// should receive it; each listener's handler gets the same event object, its
// `id` set to that listener's number.
Object.defineProperty(window, "__internal_unstable_listeners_function_id__", {
  value: (eventData, ids) => {
    const table = window["__internal_unstable_listeners_object_id__"];
    const listeners = (table && table[eventData.event]) || null;
    if (!listeners) return;
    for (const id of ids) {
      const listener = listeners[id];
      if (listener) {
        eventData.id = id;
        window.__HOST_INTERNALS__.runCallback(listener.handlerId, eventData);
      }
    }
  },
});
