// The target of an event subscription or emission.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tessery {

enum class EventTargetKind { Any, AnyLabel, App, Window, Webview, WebviewWindow };

// A JSON object tagged by `kind`; every kind but `Any` and `App` carries a
// `label`.
struct EventTarget {
  EventTargetKind kind = EventTargetKind::Any;
  std::string label;  // empty for Any and App

  static EventTarget any() { return {EventTargetKind::Any, {}}; }
  static EventTarget window(std::string label) {
    return {EventTargetKind::Window, std::move(label)};
  }

  // {"kind": "Window", "label": "main"}; {"kind": "Any"}.
  nlohmann::json to_json() const;
  // Refuses an unknown kind, a missing or non-text label where one belongs,
  // and a value that is not an object. Other members are ignored.
  static Result<EventTarget> from_json(const nlohmann::json& value);

  bool operator==(const EventTarget&) const = default;
};

std::string_view event_target_kind_name(EventTargetKind kind);

}  // namespace tessery
