// Feeds arbitrary dropped paths (the bytes the system gives, one per line) to
// the window's drop event. Each drop reaches the page as one delivery script
// whose payload is JSON text holding every path, bad bytes as U+FFFD.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/text_encoding.h"
#include "core/ops/event/close_road.h"
#include "fuzz_bridge.h"

using namespace tessery;

// Splits the input at every newline. Because the loop runs while start <= size, empty input gives
// one empty path, and "a\n" gives "a" and "".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> paths;
  for (std::size_t start = 0; start <= input.size();) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    paths.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  nlohmann::json payload = {{"paths", paths}, {"position", {{"x", 3}, {"y", 4}}}};

  ListenerRegistry listeners;
  // One listener with id 1 on window "main", which is why the expected suffix ends in "[1]".
  listeners.add("host://drag-drop", "main", {1, EventTarget::window("main")});
  std::vector<std::string> scripts;
  emit_to_window_listeners(
      listeners, [&](const std::string&, std::string script) { scripts.push_back(script); }, "main",
      "host://drag-drop", payload);
  fuzzing::check(scripts.size() == 1, "one script per drop");

  // The prefix and suffix are fixed, so whatever lies between them must be exactly the payload's
  // JSON text.
  const std::string_view prefix =
      "(function () { const fn = window['__internal_unstable_listeners_function_id__']; fn && "
      "fn({event: 'host://drag-drop', payload: ";
  const std::string_view suffix = "}, [1]) })()";
  const std::string& script = scripts.front();
  fuzzing::check(script.starts_with(prefix) && script.ends_with(suffix), "script form");
  std::string_view json_text(script);
  json_text.remove_prefix(prefix.size());
  json_text.remove_suffix(suffix.size());
  // With exceptions turned off, bad JSON comes back as a discarded value, so it becomes a check
  // finding rather than an uncaught throw.
  nlohmann::json seen = nlohmann::json::parse(json_text, nullptr, false);
  fuzzing::check(!seen.is_discarded(), "the payload is JSON text");
  fuzzing::check(seen["paths"].size() == paths.size(), "every path arrives");
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Each raw path is compared with its `utf8_lossy` form, so invalid bytes must arrive as
    // replacement characters, not be dropped.
    fuzzing::check(seen["paths"][i] == utf8_lossy(paths[i]), "a path arrives as lossy text");
  }
  return 0;
}
