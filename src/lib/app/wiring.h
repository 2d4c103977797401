// The places where the other parts of the host attach to the application.
// Each is one function in one file, filled by the part that owns it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"

namespace tessery {

// The one window and its one view share this label.
inline constexpr const char* kMainLabel = "main";

// bridge_wiring.cpp: the command bridge's start-up scripts with the invoke
// key written in, the host's bare-command dispatcher, and the bridge itself,
// attached to the state.
std::vector<std::string> make_bridge_scripts(const std::string& invoke_key);
CommandHandler make_command_dispatcher();
void wire_bridge(AppState& state);

// group_wiring.cpp: the page-facing groups, made from the state's context
// and services, and the built-in groups by name ("path", "event", "window",
// "webview", "app", "resources", "image", "menu", and the internal channel
// group).
std::shared_ptr<OperationGroup> make_opener_group(const AppState& state);
std::shared_ptr<OperationGroup> make_fs_group(const AppState& state);
std::shared_ptr<OperationGroup> make_builtin_group(std::string_view name, AppState& state);

}  // namespace tessery
