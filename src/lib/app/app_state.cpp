#include "app/app_state.h"

namespace tessery {

AppState::AppState(AppBuilder builder, AppContext context, std::shared_ptr<MainThread> main_thread)
    : command_handler(std::move(builder.command_handler)),
      context_(std::move(context)),
      main_thread_(std::move(main_thread)),
      invoke_key_(std::move(builder.invoke_key)),
      bridge_scripts_(std::move(builder.bridge_scripts)) {
  for (auto& group : builder.groups) groups_.add(std::move(group));
}

std::vector<std::string> AppState::startup_scripts() const {
  std::vector<std::string> scripts = bridge_scripts_;
  for (std::string& s : groups_.init_scripts()) scripts.push_back(std::move(s));
  return scripts;
}

void AppState::evaluate_script(const std::string& view_label, std::string script) {
  main_thread_->post([this, view_label, script = std::move(script)] {
    if (script_runner) script_runner(view_label, script);
  });
}

}  // namespace tessery
