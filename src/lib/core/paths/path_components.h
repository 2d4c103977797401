// Cutting a path into the pieces between its slashes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessery {

// Every piece between two slashes, the empty ones included: "/a//b/" gives
// "", "a", "", "b", "", and "" gives one empty piece. "/" is the only
// separator. The pieces point into `path`, which must outlive them. Each
// caller drops or keeps empty pieces, "." and ".." as its own rule says.
std::vector<std::string_view> split_path(std::string_view path);

// The folder that holds `path`: all before its last slash, "/" for a path
// just below the root, "." for a path without a slash.
std::string folder_of(const std::string& path);

// All after the last slash.
std::string last_component(const std::string& path);

}  // namespace tessery
