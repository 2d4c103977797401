// The scripts the browser view runs at the creation of every document,
// before the page's own scripts: the bridge's own, and those that the
// operation groups return from `init_script()`.
//
// Built once per process (the transport holds the invoke key); plain text,
// callable from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessery {

// How this platform writes the private origin of a protocol: the protocol's
// name in place of "{}".
inline constexpr std::string_view kPrivateOriginFormat = "{}://localhost";

// The bridge's scripts, in the order they must be registered:
//  1. the message-channel object `ipc` on window,
//  2. `isHost` and the bridge object `__HOST_INTERNALS__`,
//  3. the transport, holding `invoke_key` in its own scope,
//  4. `metadata` with the window's and the view's labels,
//  5. the pattern object, `ipc`, the core (callbacks, `invoke`, ...) and the
//     event delivery function, as one script.
// The groups' scripts follow them, in the order the groups were registered.
std::vector<std::string> bridge_init_scripts(std::string_view invoke_key,
                                             std::string_view window_label,
                                             std::string_view webview_label);

// Script 3 alone: the transport with the key written into it.
std::string transport_init_script(std::string_view invoke_key);

// The groups' scripts, for their `init_script()`:
// the opener group's link-click script,
std::string opener_init_script();
// the path group's `plugins.path` object ({sep: "/", delimiter: ":"}),
std::string path_init_script();
// the event group's `__HOST_EVENT_INTERNALS__` with `unregisterListener`,
std::string event_init_script();
// the window group's drag-region script.
std::string window_init_script();

// Replaces every "__TEMPLATE_<name>__" in `script` with `value` written as a
// JSON string literal.
std::string fill_template(std::string_view script, std::string_view name, std::string_view value);

}  // namespace tessery
