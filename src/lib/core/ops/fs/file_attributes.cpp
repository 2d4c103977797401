#include "core/ops/fs/file_attributes.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace tessery {
namespace {

int none_if_unsupported(int r) { return r == -ENOTSUP ? 0 : r; }

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

int copy_attributes(const std::string& from, int fd, FileSystem& fs) {
  std::vector<std::string> wanted;
  if (int r = none_if_unsupported(fs.list_attributes(from, &wanted)); r < 0) return r;
  std::vector<std::string> present;
  if (int r = none_if_unsupported(fs.list_open_attributes(fd, &present)); r < 0) return r;
  for (const std::string& name : present) {
    if (contains(wanted, name)) continue;
    if (int r = fs.remove_open_attribute(fd, name); r < 0 && r != -ENODATA) return r;
  }
  for (const std::string& name : wanted) {
    std::string value;
    int r = fs.get_attribute(from, name, &value);
    // Removed since the listing: the old file no longer has it either.
    if (r == -ENODATA) continue;
    if (r < 0) return r;
    // A label the new file already carries is not set again: setting it may
    // need a privilege that keeping it does not.
    std::string current;
    if (fs.get_open_attribute(fd, name, &current) == 0 && current == value) continue;
    if (r = fs.set_open_attribute(fd, name, value); r < 0) return r;
  }
  return 0;
}

}  // namespace tessery
