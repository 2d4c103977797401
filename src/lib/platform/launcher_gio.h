// The desktop launcher of this platform: GIO's default handlers and the file
// manager's D-Bus interface (org.freedesktop.FileManager1). Nothing goes
// through a shell.
#pragma once

#include <memory>

#include "core/ops/opener/launcher.h"

namespace tessery::platform {

// Callable from any thread; every call blocks the caller (a worker) until
// the desktop has taken the request.
std::shared_ptr<Launcher> make_gio_launcher();

}  // namespace tessery::platform
