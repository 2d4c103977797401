#include "app/startup.h"

#include "app/context_thread.h"
#include "app/wiring.h"
#include "core/bridge/invoke_key.h"

namespace tessery {

Result<std::shared_ptr<AppState>> prepare_app(PageFileTable page_files, AppServices services) {
  Result<std::string> key = draw_invoke_key();
  if (!key) return make_error("failed to run the application: " + key.error().message);
  std::vector<std::string> bridge_scripts = make_bridge_scripts(*key);
  CommandHandler command_handler = make_command_dispatcher();

  ContextThreadResult built = build_context_on_thread(std::move(page_files));
  if (built.failure) return make_error(built.failure->message);

  // The configuration's runtime installation mode never names a shipped
  // runtime folder here, so nothing of the environment changes.
  auto state = std::make_shared<AppState>(std::move(*key), std::move(bridge_scripts),
                                          std::move(command_handler), std::move(*built.context),
                                          std::move(services));
  // The page-facing groups come first in the registry, so their start-up
  // scripts run first; they take the context's command authority.
  state->groups().add(make_opener_group(*state));
  state->groups().add(make_fs_group(*state));
  return state;
}

Result<void> finish_app_setup(AppState& state, std::vector<std::string> arguments) {
  const Json& plugins = state.context().config.plugins;
  auto settings_of = [&](std::string_view name) {
    std::string key(name);
    return plugins.contains(key) ? plugins.at(key) : Json();
  };
  for (std::string_view name : kBuiltinGroups) {
    if (auto r =
            state.groups().initialise_and_add(make_builtin_group(name, state), settings_of(name));
        !r) {
      return make_error("failed to run the application: " + r.error().message);
    }
  }
  state.set_arguments(std::move(arguments));
  if (auto r = state.groups().initialise_and_add(make_builtin_group(kChannelGroup, state),
                                                 settings_of(kChannelGroup));
      !r) {
    return make_error("failed to run the application: " + r.error().message);
  }
  // The first real set-up of the page-facing groups; the built-in ones have
  // had theirs.
  if (auto r = state.groups().initialise_all(plugins); !r) {
    return make_error("failed to run the application: " + r.error().message);
  }
  wire_bridge(state);
  return {};
}

}  // namespace tessery
