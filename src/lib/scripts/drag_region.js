// Moves (single press) or maximises (double press) the window from page
// regions marked with data-host-drag-region.
(function () {
  const attribute = "data-host-drag-region";
  const clickableTags = ["A", "BUTTON", "INPUT", "SELECT", "TEXTAREA", "LABEL", "SUMMARY"];
  const clickableRoles = [
    "button",
    "link",
    "menuitem",
    "tab",
    "checkbox",
    "radio",
    "switch",
    "option",
  ];

  function isClickable(element) {
    if (clickableTags.includes(element.tagName)) return true;
    const editable = element.getAttribute("contenteditable");
    if (editable !== null && editable !== "false") return true;
    const tabindex = element.getAttribute("tabindex");
    if (tabindex !== null && tabindex !== "-1") return true;
    return clickableRoles.includes(element.getAttribute("role"));
  }

  function drags(event) {
    for (const node of event.composedPath()) {
      if (!(node instanceof HTMLElement)) continue;
      const value = node.getAttribute(attribute);
      if (value === null) {
        if (isClickable(node)) return false;
        continue;
      }
      if (value === "false") return false;
      if (value === "deep") return true;
      if (value === "" || value === "true") return node === event.target;
      return false;
    }
    return false;
  }

  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
    if (!drags(event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const cmd =
      event.detail === 2
        ? "plugin:window|internal_toggle_maximize"
        : "plugin:window|start_dragging";
    window.__HOST_INTERNALS__.invoke(cmd).catch(() => {});
  });
})();
