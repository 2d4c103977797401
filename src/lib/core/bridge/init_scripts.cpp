/*
 * Builds the bridge's start-up scripts from fixed script sources, filling __TEMPLATE_name__
 * placeholders with values. bridge_init_scripts returns five scripts in order. They are the ipc
 * channel, the bridge object, the transport with the invoke key, the metadata with both labels,
 * and one script joining the remaining sources with newlines.
 */
#include "core/bridge/init_scripts.h"

#include "core/bridge/script_sources.h"
#include "core/encoding/json_text.h"

namespace tessery {

std::string fill_template(std::string_view script, std::string_view name, std::string_view value) {
  const std::string placeholder = "__TEMPLATE_" + std::string(name) + "__";
  // Values go in as the JSON text of a string, so quotes and backslashes in the value are escaped,
  // not spliced raw into the script.
  const std::string literal = dump_json(nlohmann::json(std::string(value)));
  std::string out;
  out.reserve(script.size() + literal.size());
  std::size_t from = 0;
  // Every occurrence is replaced. The scan resumes in the source past each placeholder, so a value
  // that contains a placeholder is never itself replaced.
  for (std::size_t at; (at = script.find(placeholder, from)) != std::string_view::npos;) {
    out.append(script.substr(from, at - from)).append(literal);
    from = at + placeholder.size();
  }
  out.append(script.substr(from));
  return out;
}

std::string transport_init_script(std::string_view invoke_key) {
  return fill_template(script_sources::transport(), "invoke_key", invoke_key);
}

std::vector<std::string> bridge_init_scripts(std::string_view invoke_key,
                                             std::string_view window_label,
                                             std::string_view webview_label) {
  std::vector<std::string> scripts;
  scripts.emplace_back(script_sources::ipc_channel());
  scripts.emplace_back(script_sources::bridge_object());
  scripts.push_back(transport_init_script(invoke_key));
  scripts.push_back(
      fill_template(fill_template(script_sources::metadata(), "window_label", window_label),
                    "webview_label", webview_label));
  std::string combined(script_sources::pattern());
  combined.append("\n").append(script_sources::ipc_pattern());
  combined.append("\n").append(
      fill_template(script_sources::core(), "origin_format", kPrivateOriginFormat));
  combined.append("\n").append(script_sources::event_delivery());
  scripts.push_back(std::move(combined));
  return scripts;
}

std::string opener_init_script() { return std::string(script_sources::opener_links()); }
std::string path_init_script() { return std::string(script_sources::path()); }
std::string event_init_script() { return std::string(script_sources::event_internals()); }
std::string window_init_script() { return std::string(script_sources::drag_region()); }

}  // namespace tessery
