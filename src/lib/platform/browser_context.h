// The one browser context of the process: profile folders, the two private
// protocols and, for test harnesses, automation.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "app/app_state.h"

namespace tessery::platform {

inline constexpr const char* kCommandProtocol = "ipc";

// True when the environment holds TESSERY_AUTOMATION=1: only then may a
// WebDriver session drive the program.
bool automation_requested();

// Makes the context with its data in the AppLocalData folder and its cache
// in AppCache, and registers the page protocol (served from the context's
// page files) and the command protocol (`state.ipc_handler`, looked up at
// each request). With automation requested, `automation_view` gives the view
// that a driver's session takes over. REQUIRES: the main thread.
WebKitWebContext* create_browser_context(std::shared_ptr<AppState> state,
                                         std::function<WebKitWebView*()> automation_view);

}  // namespace tessery::platform
