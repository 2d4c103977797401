#include "app/startup.h"

#include "app/context_thread.h"
#include "app/wiring.h"

namespace tessery {

Result<std::shared_ptr<AppState>> prepare_app(PageFileTable page_files,
                                              std::shared_ptr<MainThread> main_thread) {
  Result<AppBuilder> builder = AppBuilder::create();
  if (!builder) return make_error("failed to run the application: " + builder.error().message);
  builder->register_group(make_opener_group());
  builder->register_group(make_fs_group());
  builder->command_handler = make_command_dispatcher();

  ContextThreadResult built = build_context_on_thread(std::move(page_files));
  if (built.failure) return make_error(built.failure->message);

  // The configuration's runtime installation mode never names a shipped
  // runtime folder here, so nothing of the environment changes.
  return std::make_shared<AppState>(std::move(*builder), std::move(*built.context),
                                    std::move(main_thread));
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
  state.values().set(std::make_shared<CommandLine>(CommandLine{std::move(arguments)}));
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
  wire_window_events(state);
  return {};
}

}  // namespace tessery
