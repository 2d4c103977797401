#include "core/paths/absolute_path.h"

#include <unistd.h>

#include <memory>
#include <vector>

namespace tessery {

std::string absolute_path(const std::string& path) {
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    full = std::string(cwd ? cwd.get() : "/") + "/" + full;
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= full.size()) {
    std::size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string parent_folder(const std::string& absolute) {
  if (absolute.empty() || absolute == "/") return {};
  std::size_t slash = absolute.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : absolute.substr(0, slash);
}

}  // namespace tessery
