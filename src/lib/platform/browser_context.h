// The one browser context of the process: profile folders, the two private
// protocols and, for test harnesses, automation.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "core/page/page_file_table.h"
#include "core/shell_events.h"

namespace tessery::platform {

inline constexpr const char* kCommandProtocol = "ipc";

// True when the environment holds TESSERY_AUTOMATION=1: only then may a
// WebDriver session drive the program.
bool automation_requested();

// Makes the context with its data in the AppLocalData folder and its cache
// in AppCache of `identifier`, and registers the page protocol (served from
// `page_files`) and the command protocol (every request to
// `events.command_request`). With automation requested, `automation_view`
// gives the view that a driver's session takes over. The context holds the
// page files and `events`. REQUIRES: the main thread.
WebKitWebContext* create_browser_context(const std::string& identifier,
                                         std::shared_ptr<const PageFileTable> page_files,
                                         std::shared_ptr<ShellEvents> events,
                                         std::function<WebKitWebView*()> automation_view);

}  // namespace tessery::platform
