// What happens on the main thread when a window is asked to close, and how
// the window's other events reach the page's listeners.
#pragma once

#include <string>
#include <string_view>

#include "core/host_window.h"
#include "core/ops/event/event_delivery.h"
#include "core/ops/event/listener_registry.h"

namespace tessery {

inline constexpr std::string_view kCloseRequestedEvent = "host://close-requested";

// A close request is prevented (the window stays open for the page to
// close) exactly when some view listens to the close-requested event of
// this window by a `Window` or `WebviewWindow` target with its label;
// listeners for any target do not prevent it.
bool close_is_prevented(const ListenerRegistry& listeners, const std::string& window_label);

// Emits an event about one window to the listeners chosen for it: those of
// target `Any`, and those of `Window` or `WebviewWindow` with its label.
// Views without a chosen listener get nothing. Does not wait for the page.
void emit_to_window_listeners(const ListenerRegistry& listeners, const ViewScriptSink& evaluate,
                              const std::string& window_label, const std::string& event,
                              const nlohmann::json& payload);

// "host://resize", "host://move", ... for the window's other events.
std::string_view window_event_name(WindowEvent::Kind kind);

}  // namespace tessery
