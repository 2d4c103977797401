// What the application gives the toolkit shell: the windows to make, and the
// receiver of everything the shell reports.
#pragma once

#include <memory>
#include <vector>

#include "app/app_state.h"
#include "core/shell_events.h"

namespace tessery {

// The configured windows to make at start-up, in configuration order, with
// the state's start-up scripts and the default window icon. The icon's
// pixels are the context's.
std::vector<WindowSettings> windows_to_create(const AppState& state);

// The shell's events, answered from the state: the window registry, the
// close road and the window events to the page's listeners, dropped paths
// made reachable for the file operations, and the page's messages and
// command requests to the command bridge (or, before it is attached, the
// command protocol's answer without one). Holds the state.
std::shared_ptr<ShellEvents> make_shell_events(std::shared_ptr<AppState> state);

}  // namespace tessery
