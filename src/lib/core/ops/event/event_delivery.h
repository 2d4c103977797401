// Delivering an event to the page: the script the host evaluates in a view,
// which calls the page's listeners function with the chosen numbers.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/host_window.h"
#include "core/ops/event/listener_registry.h"

namespace tessery {

inline constexpr std::string_view kListenersFunctionName =
    "__internal_unstable_listeners_function_id__";
inline constexpr std::string_view kListenersObjectName =
    "__internal_unstable_listeners_object_id__";

// (function () { const fn = window['<fn>']; fn && fn({event: '<event>',
// payload: <payload>}, [ids]) })()
// REQUIRES: `event` holds only alphanumerics, '-', '/', ':' and '_' (event
// names are checked when they are listened to), and `payload_json` is JSON
// text.
std::string event_delivery_script(std::string_view event, std::string_view payload_json,
                                  const std::vector<ListenerId>& ids);

enum class EmptySelection {
  Deliver,  // a view whose records all fail the selection still gets the script
  Skip,     // such a view gets nothing
};

// Emits `event` to the listeners that `selection` chooses: one delivery script
// per view that has records of the event. Returns the number of scripts sent.
std::size_t emit_event(const ListenerRegistry& registry, const ViewScriptSink& sink,
                       const std::string& event, std::string_view payload_json,
                       const EmitSelection& selection,
                       EmptySelection empty = EmptySelection::Deliver);

}  // namespace tessery
