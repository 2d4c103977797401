#include "core/page/page_path.h"

#include <vector>

namespace tessery {

std::string page_lookup_key(std::string_view path) {
  std::string prefix = "/";
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    prefix = std::string(path.substr(0, 2)) + "/";
    path.remove_prefix(2);
  }
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      std::string_view seg = path.substr(start, i - start);
      if (!seg.empty() && seg != ".") segments.push_back(seg);
      start = i + 1;
    }
  }
  std::string key = prefix;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i) key.push_back('/');
    key.append(segments[i]);
  }
  return key;
}

}  // namespace tessery
