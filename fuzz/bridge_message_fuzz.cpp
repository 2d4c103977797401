// Feeds arbitrary message-channel texts to the bridge. Each message gets at
// most one evaluated script: a runCallback call or a console error.
#include <string>

#include "fuzz_bridge.h"

using namespace tessery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  fuzzing::Recorder recorder;
  CommandBridge bridge = fuzzing::make_bridge(recorder);
  bridge.handle_message("main", "tessery://localhost/", text);
  fuzzing::check(recorder.scripts.size() <= 1, "one script per message");
  for (const auto& script : recorder.scripts) {
    fuzzing::check(script.starts_with("window.__HOST_INTERNALS__.runCallback(") ||
                       script.starts_with("console.error(\""),
                   "script form");
  }
  return 0;
}
