// Making a path absolute without touching the disk.
#pragma once

#include <string>

namespace tessery {

// `path` below the current folder when it is relative, with "." steps and
// doubled slashes dropped and ".." steps folded into their parent, as a
// purely textual operation (links are not followed).
std::string absolute_path(const std::string& path);

// The folder that holds `path` (absolute), or empty for "/" itself.
std::string parent_folder(const std::string& absolute);

}  // namespace tessery
