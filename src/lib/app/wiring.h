// The places where the other parts of the host attach to the application.
// Each is one function in one file, filled by the part that owns it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_builder.h"

namespace tessery {

class AppState;

// bridge_wiring.cpp: the command bridge's start-up scripts with the invoke
// key written in, the host's bare-command dispatcher, and the bridge itself
// (the `ipc` protocol handler and the string-message channel).
std::vector<std::string> make_bridge_scripts(const std::string& invoke_key);
CommandHandler make_command_dispatcher();
void wire_bridge(AppState& state);

// group_wiring.cpp: the page-facing groups, the built-in groups by name
// ("path", "event", "window", "webview", "app", "resources", "image", "menu",
// and the internal channel group), and the window-event road (the close
// test, the close-requested notice and every other window event).
std::shared_ptr<OperationGroup> make_opener_group();
std::shared_ptr<OperationGroup> make_fs_group();
std::shared_ptr<OperationGroup> make_builtin_group(std::string_view name, AppState& state);
void wire_window_events(AppState& state);

// A group that takes no operation: stands in for a group with nothing to do.
class EmptyGroup final : public OperationGroup {
 public:
  explicit EmptyGroup(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  bool handle(std::string_view, CommandCall&) override { return false; }

 private:
  std::string name_;
};

}  // namespace tessery
