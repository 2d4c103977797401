// The command bridge's attachment to the application.
#include <memory>

#include "app/app_state.h"
#include "app/wiring.h"
#include "core/bridge/command_bridge.h"
#include "core/bridge/init_scripts.h"
#include "core/dispatch_command.h"
#include "core/permissions/command_authority.h"

namespace tessery {

std::vector<std::string> make_bridge_scripts(const std::string& invoke_key) {
  return bridge_init_scripts(invoke_key, kMainLabel, kMainLabel);
}

CommandHandler make_command_dispatcher() {
  return [](CommandCall& call) { return dispatch_command(call); };
}

void wire_bridge(AppState& state) {
  // The state holds the bridge, so it outlives it.
  CommandBridge::Services services;
  services.invoke_key = state.invoke_key();
  services.is_local_origin = [](std::string_view url) { return is_local_origin(url); };
  services.authorize = [&state](std::string_view command, std::string_view window,
                                std::string_view webview, bool local,
                                std::string_view origin) -> Result<CommandBridge::Grants> {
    const auto& authority = state.context().authority;
    RequestOrigin request =
        local ? RequestOrigin::local() : RequestOrigin::remote(std::string(origin));
    if (authority) return authority->authorize(command, window, webview, request);
    // Without a permission set nothing is granted: group commands and every
    // command from another origin are refused, while the host's own bare
    // commands from its pages need no grant.
    if (split_command_name(command).is_group || !local) {
      return make_error(command_not_allowed_text(command));
    }
    return CommandBridge::Grants{};
  };
  // Each view is the only view of the window of the same label.
  services.window_of = [&state](std::string_view webview) -> std::optional<std::string> {
    auto window = state.windows().find(std::string(webview));
    if (!window || window->is_destroyed()) return std::nullopt;
    return window->label();
  };
  services.dispatch_group = [&state](std::string_view group, std::string_view operation,
                                     CommandCall& call) {
    auto found = state.groups().find(std::string(group));
    return found && found->handle(operation, call);
  };
  services.command_handler = [&state](CommandCall& call) {
    return state.handle_bare_command(call);
  };
  services.evaluate = [&state](const std::string& webview, std::string script) {
    state.evaluate_script(webview, std::move(script));
  };
  state.attach_bridge(std::make_shared<const CommandBridge>(std::move(services)));
}

}  // namespace tessery
