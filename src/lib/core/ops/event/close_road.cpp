/*
 * Connects window events to the page's listeners. close_is_prevented asks the registry whether a
 * close listener targets this window, emit_to_window_listeners sends one delivery script to each
 * view with a chosen listener, and window_event_name maps each window event kind to the name the
 * page listens for.
 */
#include "core/ops/event/close_road.h"

#include "core/encoding/json_text.h"

namespace tessery {

bool close_is_prevented(const ListenerRegistry& listeners, const std::string& window_label) {
  // Only Window and WebviewWindow records with exactly this label count; has_window_listener
  // ignores records of every other kind, Any included.
  return listeners.has_window_listener(std::string(kCloseRequestedEvent), window_label);
}

// Skip keeps a view whose records all fail the selection from receiving a script with an empty id
// list.
void emit_to_window_listeners(const ListenerRegistry& listeners, const ViewScriptSink& evaluate,
                              const std::string& window_label, const std::string& event,
                              const nlohmann::json& payload) {
  // Paths in the payload come from the system and need not be UTF-8.
  emit_event(listeners, evaluate, event, dump_json(payload), EmitSelection::to_window(window_label),
             EmptySelection::Skip);
}

std::string_view window_event_name(WindowEvent::Kind kind) {
  using K = WindowEvent::Kind;
  switch (kind) {
    case K::Resized:
      return "host://resize";
    case K::Moved:
      return "host://move";
    case K::Focused:
      return "host://focus";
    case K::Blurred:
      return "host://blur";
    case K::ScaleFactorChanged:
      return "host://scale-change";
    case K::Destroyed:
      return "host://destroyed";
    case K::DragEnter:
      return "host://drag-enter";
    case K::DragOver:
      return "host://drag-over";
    case K::DragDrop:
      return "host://drag-drop";
    case K::DragLeave:
      return "host://drag-leave";
    case K::ThemeChanged:
      return "host://theme-changed";
  }
  // Reached for a kind value the switch does not name; the empty name is returned then.
  return "";
}

}  // namespace tessery
