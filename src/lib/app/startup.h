// Start-up up to the event loop, and the group set-up that follows it. No
// toolkit code here: the program's run calls these in order.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "core/page/page_file_table.h"
#include "core/result.h"

namespace tessery {

// The built-in groups, added after the loop exists, in this order.
inline constexpr std::array<std::string_view, 8> kBuiltinGroups = {
    "path", "event", "window", "webview", "app", "resources", "image", "menu"};
inline constexpr std::string_view kChannelGroup = "__HOST_CHANNEL__";

// The invoke key, the command dispatcher, the context built on its own
// thread, and the state made from them and `services`, with the opener and
// file-system groups first in its registry. A failure's message is the
// one-line report for standard error.
Result<std::shared_ptr<AppState>> prepare_app(PageFileTable page_files, AppServices services);

// After the loop exists: the built-in groups, the command line, the channel
// group, then every group initialised in registry order; the bridge is
// attached last.
Result<void> finish_app_setup(AppState& state, std::vector<std::string> arguments);

}  // namespace tessery
