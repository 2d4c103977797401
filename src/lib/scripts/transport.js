// Sends one message to the host: by POST to the command origin while that
// works, through the message channel for good once a POST has been refused.
// The invoke key stays in this function's scope; no member of the bridge
// object reveals it.
(function () {
  const invokeKey = __TEMPLATE_invoke_key__;
  const toIpcKey = "__HOST_TO_IPC_KEY__";
  let channelOnly = false;

  function prepare(payload) {
    if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload)) {
      return { contentType: "application/octet-stream", data: payload };
    }
    const data = JSON.stringify(payload, (_key, value) => {
      if (value instanceof Map) return Object.fromEntries(value.entries());
      if (value instanceof Uint8Array) return Array.from(value);
      if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
      if (typeof value === "object" && value !== null && toIpcKey in value) {
        return value[toIpcKey]();
      }
      return value;
    });
    return { contentType: "application/json", data };
  }

  function readAnswer(response, callback, error) {
    const id = response.headers.get("Host-Response") === "ok" ? callback : error;
    const contentType = (response.headers.get("Content-Type") || "").split(",")[0];
    let body;
    if (contentType === "application/json") body = response.json();
    else if (contentType === "text/plain") body = response.text();
    else body = response.arrayBuffer();
    return body.then((data) => [id, data]);
  }

  function plainHeaders(headers) {
    if (headers instanceof Headers) return Object.fromEntries(headers.entries());
    return headers;
  }

  function send(message) {
    const { cmd, callback, error, payload, options } = message;
    if (!channelOnly) {
      const { contentType, data } = prepare(payload);
      const headers = new Headers((options && options.headers) || {});
      headers.set("Content-Type", contentType);
      headers.set("Host-Callback", String(callback));
      headers.set("Host-Error", String(error));
      headers.set("Host-Invoke-Key", invokeKey);
      fetch(window.__HOST_INTERNALS__.convertFileSrc(cmd, "ipc"), {
        method: "POST",
        body: data,
        headers,
      })
        .then((response) => readAnswer(response, callback, error))
        .then(
          ([id, data]) => window.__HOST_INTERNALS__.runCallback(id, data),
          (reason) => {
            console.warn(
              "The command origin failed; the message channel carries every command from now on.",
              reason,
            );
            channelOnly = true;
            send(message);
          },
        );
      return;
    }
    const channelOptions = Object.assign({}, options, { customProtocolIpcBlocked: channelOnly });
    if (options && options.headers) channelOptions.headers = plainHeaders(options.headers);
    const { data } = prepare({
      cmd,
      callback,
      error,
      options: channelOptions,
      payload,
      __HOST_INVOKE_KEY__: invokeKey,
    });
    window.ipc.postMessage(data);
  }

  Object.defineProperty(window.__HOST_INTERNALS__, "postMessage", { value: send });
})();
