/*
 * Resolves paths against the working folder and then folds ".", ".." and empty steps textually.
 * parent_folder strips the last step of an absolute path.
 */
#include "core/paths/absolute_path.h"

#include <unistd.h>

#include <memory>
#include <vector>

#include "core/paths/path_components.h"

namespace tessery {

std::string absolute_path(const std::string& path) {
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    // getcwd with a null buffer allocates the result, which free releases; if it fails, the path
    // is taken below "/".
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    full = std::string(cwd ? cwd.get() : "/") + "/" + full;
  }
  std::vector<std::string_view> parts;
  for (std::string_view part : split_path(full)) {
    // A ".." at the root stays at the root, so "/../a" gives "/a".
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

std::string parent_folder(const std::string& absolute) {
  if (absolute.empty() || absolute == "/") return {};
  std::size_t slash = absolute.rfind('/');
  if (slash == std::string::npos) return {};
  // For "/a" the slash is at 0 and the parent is "/"; for "/a/b" it is "/a".
  return slash == 0 ? "/" : absolute.substr(0, slash);
}

}  // namespace tessery
