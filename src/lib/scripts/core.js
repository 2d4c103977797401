// The callback registry, invoke and the helpers of the bridge object.
(function () {
  const bridge = window.__HOST_INTERNALS__;
  const originFormat = __TEMPLATE_origin_format__;
  const callbacks = new Map();

  function drawNumber() {
    return window.crypto.getRandomValues(new Uint32Array(1))[0];
  }

  function transformCallback(callback, once = false) {
    const id = drawNumber();
    callbacks.set(id, (data) => {
      if (once) unregisterCallback(id);
      return callback && callback(data);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn(
        `No callback is registered under the number ${id}. This can happen when the page ` +
          "was reloaded while the host was still running an asynchronous operation.",
      );
    }
  }

  function convertFileSrc(filePath, protocol = "asset") {
    return originFormat.replace("{}", protocol) + "/" + encodeURIComponent(filePath);
  }

  const queue = [];
  let waiting = false;
  function whenIpcExists() {
    if ("ipc" in bridge) {
      waiting = false;
      for (const action of queue.splice(0)) action();
    } else {
      setTimeout(whenIpcExists, 50);
    }
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((data) => {
        resolve(data);
        unregisterCallback(error);
      }, true);
      const error = transformCallback((data) => {
        reject(data);
        unregisterCallback(callback);
      }, true);
      const action = () => bridge.ipc({ cmd, callback, error, payload, options });
      if ("ipc" in bridge) {
        action();
      } else {
        queue.push(action);
        if (!waiting) {
          waiting = true;
          setTimeout(whenIpcExists, 50);
        }
      }
    });
  }

  const members = {
    convertFileSrc,
    transformCallback,
    unregisterCallback,
    runCallback,
    callbacks,
    invoke,
  };
  for (const [name, value] of Object.entries(members)) {
    Object.defineProperty(bridge, name, { value });
  }
})();
