// The command bridge's attachment to the application.
#include "app/app_state.h"
#include "app/ipc_fallback.h"
#include "app/wiring.h"

namespace tessery {

std::vector<std::string> make_bridge_scripts(const std::string& /*invoke_key*/) { return {}; }

CommandHandler make_command_dispatcher() {
  return [](CommandCall&) { return false; };
}

void wire_bridge(AppState& state) {
  state.ipc_handler = [](ProtocolRequest request, Responder responder) {
    responder.respond(answer_ipc_without_bridge(request));
  };
}

}  // namespace tessery
