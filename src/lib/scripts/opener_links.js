// Hands links that would open in a new window (or with Ctrl or Shift held)
// to the system's default handler instead of the view.
window.addEventListener("click", (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const link = event
    .composedPath()
    .find((node) => node instanceof Node && node.nodeName.toUpperCase() === "A");
  if (!link || !link.href) return;
  if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
  let url;
  try {
    url = new URL(link.href);
  } catch {
    return;
  }
  if (!["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) return;
  event.preventDefault();
  window.__HOST_INTERNALS__.invoke("plugin:opener|open_url", { url }).catch(() => {});
});
