#include "fuzz_bridge.h"

#include <cstdio>
#include <cstdlib>

#include "core/argument_reader.h"
#include "core/dispatch_command.h"

namespace tessery::fuzzing {

void check(bool invariant, const char* what) {
  if (!invariant) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    // Aborting makes the fuzzer record a crash, with the message just printed.
    std::abort();
  }
}

CommandBridge make_bridge(Recorder& recorder) {
  CommandBridge::Services s;
  s.invoke_key = kKey;
  s.is_local_origin = [](std::string_view url) { return url.starts_with("tessery://localhost"); };
  s.authorize = [](std::string_view cmd, std::string_view, std::string_view, bool local,
                   std::string_view) -> Result<CommandBridge::Grants> {
    bool group = cmd.starts_with("plugin:");
    bool granted = local && (cmd == "plugin:fs|exists" || cmd == "plugin:twice|go");
    // Group commands, and any command from a non-local origin, are refused unless granted. So a
    // local "greet" passes, while "plugin:fs|exists" from a remote origin is refused.
    if ((group || !local) && !granted) return make_error(command_not_allowed_text(cmd));
    return CommandBridge::Grants{};
  };
  s.window_of = [](std::string_view view) -> std::optional<std::string> {
    if (view != "main") return std::nullopt;
    return std::string("main");
  };
  s.dispatch_group = [](std::string_view group, std::string_view op, CommandCall& call) {
    if (group == "fs" && op == "exists") {
      auto path = read_argument<std::string>(call, "path");
      auto options = read_optional_argument<Json>(call, "options");
      // The comma expression sends the error answer and still returns true, because the call was
      // handled.
      if (!path) return call.reply.answer_error_text(path.error().message), true;
      if (!options) return call.reply.answer_error_text(options.error().message), true;
      call.reply.answer_value(!path.value().empty());
      return true;
    }
    if (group == "twice") {
      // Answers with the raw body bytes (or empty text) and then answers 1, so the bridge's
      // handling of a second answer is exercised.
      call.reply.answer_bytes(call.message.body.is_raw() ? call.message.body.bytes() : "");
      call.reply.answer_value(1);
      return true;
    }
    return false;
  };
  s.command_handler = [](CommandCall& call) { return dispatch_command(call); };
  s.evaluate = [&recorder](const std::string&, std::string script) {
    recorder.scripts.push_back(std::move(script));
  };
  return CommandBridge(std::move(s));
}

}  // namespace tessery::fuzzing
