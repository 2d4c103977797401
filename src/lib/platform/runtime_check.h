// Whether the browser engine can run: its helper programs must be present.
#pragma once

#include <string>

namespace tessery::platform {

// The folder of the engine's helper programs: the folder of the loaded
// libwebkit2gtk joined with "webkit2gtk-4.1". Empty if it cannot be found.
std::string engine_helper_folder();

// True when WebKitWebProcess and WebKitNetworkProcess exist there and are
// executable. Without them the engine aborts the process when a view is made.
bool engine_runtime_present();

}  // namespace tessery::platform
