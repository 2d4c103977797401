/*
 * Builds a table key from a relative page path; for "C:\a\.\b" the prefix becomes "C:/" and the
 * segments "", "a", ".", "b" give "C:/a/b", while "x//./y/" gives "/x/y".
 */
#include "core/page/page_path.h"

namespace tessery {

std::string page_lookup_key(std::string_view path) {
  std::string prefix = "/";
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    prefix = std::string(path.substr(0, 2)) + "/";
    path.remove_prefix(2);
  }
  std::string key = prefix;
  key.reserve(prefix.size() + path.size());
  bool first = true;
  std::size_t start = 0;
  // Running to i == size flushes the last segment, which has no separator after it.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      std::string_view seg = path.substr(start, i - start);
      if (!seg.empty() && seg != ".") {
        if (!first) key.push_back('/');
        key.append(seg);
        first = false;
      }
      start = i + 1;
    }
  }
  return key;
}

}  // namespace tessery
