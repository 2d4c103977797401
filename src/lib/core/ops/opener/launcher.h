// What the opener hands to the desktop: a URI to its default handler, a
// folder to the file manager. The platform layer implements it (GIO and the
// file manager's D-Bus interface); tests put a fake behind it.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"

namespace tessery {

// Every member may be called from any thread and blocks until the desktop
// has taken the request (not until the opened program ends). Failures carry
// the system's message followed by " (os error N)".
class Launcher {
 public:
  virtual ~Launcher() = default;
  // Opens the URI (a URL as the page sent it, or a file URI) with the
  // handler the user chose for it. Never through a shell.
  virtual Result<void> open_uri(const std::string& uri) = 0;
  // Shows an absolute folder in the file manager.
  virtual Result<void> show_folder(const std::string& folder) = 0;
  // Shows the absolute paths, selected, in their folder.
  virtual Result<void> show_items(const std::string& folder,
                                  const std::vector<std::string>& paths) = 0;
};

// The file URI of an absolute path: "file://" and the path with every byte
// outside the unreserved set and "/" percent-encoded.
std::string file_uri(const std::string& absolute_path);

}  // namespace tessery
