/*
 * Builds and sends the scripts that deliver an event to a view's page. emit_event asks the
 * registry which views and listener numbers the selection chooses, and event_delivery_script
 * writes one script for each view.
 */
#include "core/ops/event/event_delivery.h"

namespace tessery {

std::string event_delivery_script(std::string_view event, std::string_view payload_json,
                                  const std::vector<ListenerId>& ids) {
  // "fn && fn" skips the call when the page has not defined the listeners function. The event is
  // placed between single quotes as it is, and the payload is placed as raw JSON text.
  std::string script = "(function () { const fn = window['";
  script.append(kListenersFunctionName);
  script.append("']; fn && fn({event: '");
  script.append(event);
  script.append("', payload: ");
  script.append(payload_json);
  script.append("}, [");
  // The ids are joined with commas: {3, 7} gives [3,7], and no ids give [].
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) script.push_back(',');
    script.append(std::to_string(ids[i]));
  }
  script.append("]) })()");
  return script;
}

std::size_t emit_event(const ListenerRegistry& registry, const ViewScriptSink& sink,
                       const std::string& event, std::string_view payload_json,
                       const EmitSelection& selection, EmptySelection empty) {
  std::size_t sent = 0;
  for (auto& view : registry.select(event, selection)) {
    // With Deliver, a view whose ids were all filtered out still gets a script with [].
    if (view.ids.empty() && empty == EmptySelection::Skip) continue;
    sink(view.webview, event_delivery_script(event, payload_json, view.ids));
    ++sent;
  }
  return sent;
}

}  // namespace tessery
