/*
 * Converts event targets to and from their JSON form, which is tagged by kind. The kKinds table
 * pairs each kind with its tag and serves both the name lookup and the parsing. has_label decides
 * in both directions which kinds carry a label.
 */
#include "core/ops/event/event_target.h"

#include <array>
#include <utility>

namespace tessery {
namespace {

// from_json tries the tags in this order, and its error text lists the same six.
constexpr std::array<std::pair<EventTargetKind, std::string_view>, 6> kKinds{{
    {EventTargetKind::Any, "Any"},
    {EventTargetKind::AnyLabel, "AnyLabel"},
    {EventTargetKind::App, "App"},
    {EventTargetKind::Window, "Window"},
    {EventTargetKind::Webview, "Webview"},
    {EventTargetKind::WebviewWindow, "WebviewWindow"},
}};

bool has_label(EventTargetKind kind) {
  return kind != EventTargetKind::Any && kind != EventTargetKind::App;
}

}  // namespace

std::string_view event_target_kind_name(EventTargetKind kind) {
  for (const auto& [k, name] : kKinds) {
    if (k == kind) return name;
  }
  // A kind missing from the table is named "Any".
  return "Any";
}

nlohmann::json EventTarget::to_json() const {
  nlohmann::json out = nlohmann::json::object();
  out["kind"] = std::string(event_target_kind_name(kind));
  // Any and App never write a label, even when one is set.
  if (has_label(kind)) out["label"] = label;
  return out;
}

Result<EventTarget> EventTarget::from_json(const nlohmann::json& value) {
  if (!value.is_object()) return make_error("invalid type: expected an event target object");
  auto kind_it = value.find("kind");
  if (kind_it == value.end()) return make_error("missing field `kind`");
  if (!kind_it->is_string()) return make_error("invalid type: expected a string for `kind`");
  const auto& kind_text = kind_it->get_ref<const std::string&>();
  // Tags are matched case-sensitively, so "window" is an unknown variant.
  for (const auto& [kind, name] : kKinds) {
    if (name != kind_text) continue;
    EventTarget target{kind, {}};
    if (has_label(kind)) {
      auto label_it = value.find("label");
      if (label_it == value.end()) return make_error("missing field `label`");
      if (!label_it->is_string()) return make_error("invalid type: expected a string for `label`");
      // An empty label string is accepted.
      target.label = label_it->get<std::string>();
    }
    return target;
  }
  return make_error("unknown variant `" + kind_text +
                    "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
                    "`WebviewWindow`");
}

}  // namespace tessery
