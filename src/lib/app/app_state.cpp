/*
 * Holds the application state built from its moved-in parts. It joins the bridge scripts with the
 * groups' init scripts, and routes script evaluation through the main loop.
 */
#include "app/app_state.h"

namespace tessery {

AppState::AppState(std::string invoke_key, std::vector<std::string> bridge_scripts,
                   CommandHandler command_handler, AppContext context, AppServices services)
    : context_(std::move(context)),
      services_(std::move(services)),
      invoke_key_(std::move(invoke_key)),
      bridge_scripts_(std::move(bridge_scripts)),
      command_handler_(std::move(command_handler)) {}

std::vector<std::string> AppState::startup_scripts() const {
  std::vector<std::string> scripts = bridge_scripts_;
  // The bridge scripts come first, then each group's init script, moved out of the returned list.
  for (std::string& s : groups_.init_scripts()) scripts.push_back(std::move(s));
  return scripts;
}

void AppState::evaluate_script(const std::string& view_label, std::string script) {
  // The label is captured by copy. The lookup runs inside the posted task, so a view destroyed
  // before the task runs is skipped.
  main_thread().post([this, view_label, script = std::move(script)] {
    auto window = windows_.find(view_label);
    if (window && !window->is_destroyed()) window->evaluate_script(script);
  });
}

}  // namespace tessery
