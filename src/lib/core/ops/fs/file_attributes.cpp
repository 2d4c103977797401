#include "core/ops/fs/file_attributes.h"

#include <linux/fs.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace tessery {
namespace {

int none_if_unsupported(int r) { return r == -ENOTSUP ? 0 : r; }

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The chattr flags a user sets on a file and a new file does not inherit
// alike. Append-only and immutable are not among them: a file that has
// either cannot be written at all.
constexpr unsigned kCarriedFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL |
                                   FS_NODUMP_FL | FS_NOATIME_FL | FS_NOTAIL_FL | FS_NOCOW_FL |
                                   FS_NOCOMP_FL;

bool no_flags_kept(int r) { return r == -ENOTTY || r == -EOPNOTSUPP || r == -EINVAL; }

Carried carry_flags(const std::string& from, int fd, FileSystem& fs) {
  unsigned old_flags = 0;
  if (int r = fs.get_flags(from, &old_flags); r < 0) {
    // A file system without flags gave the old file none; one that cannot
    // be asked (a board that may be written but not read) is taken at its
    // word that there is nothing to keep.
    if (no_flags_kept(r) || r == -EACCES) return Carried::All;
    return Carried::NotAll;
  }
  unsigned new_flags = 0;
  if (int r = fs.get_open_flags(fd, &new_flags); r < 0) {
    return no_flags_kept(r) && (old_flags & kCarriedFlags) == 0 ? Carried::All : Carried::NotAll;
  }
  const unsigned wanted = (new_flags & ~kCarriedFlags) | (old_flags & kCarriedFlags);
  if (wanted == new_flags) return Carried::All;
  return fs.set_open_flags(fd, wanted) == 0 ? Carried::All : Carried::NotAll;
}

}  // namespace

int copy_attributes(const std::string& from, int fd, FileSystem& fs) {
  std::vector<std::string> wanted;
  if (int r = none_if_unsupported(fs.list_attributes(from, &wanted)); r < 0) return r;
  std::vector<std::string> present;
  if (int r = none_if_unsupported(fs.list_open_attributes(fd, &present)); r < 0) {
    // Nothing to carry: a new file that cannot be asked has nothing that
    // the old one lacks, short of a folder's default ACL, which a file
    // system that cannot list attributes does not give.
    return wanted.empty() ? 0 : r;
  }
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

Carried carry_metadata(const std::string& from, const struct stat& old, int fd, FileSystem& fs) {
  // As root the owner is kept; anyone else writes a file of another owner
  // in place. The new file's group is the one it was given, which a folder
  // with the set-group-ID bit makes the folder's, not the writer's.
  struct stat made {};
  if (fs.fstat(fd, &made) < 0) return Carried::NotAll;
  if ((old.st_uid != made.st_uid || old.st_gid != made.st_gid) &&
      fs.fchown(fd, old.st_uid, old.st_gid) < 0) {
    return Carried::NotAll;
  }
  if (carry_flags(from, fd, fs) == Carried::NotAll) return Carried::NotAll;
  // The attributes before the mode: setting an ACL rewrites the mode's group
  // bits, and the mode then sets the ACL's mask back to the old one.
  if (copy_attributes(from, fd, fs) < 0) return Carried::NotAll;
  if (fs.fstat(fd, &made) < 0) return Carried::NotAll;
  if ((made.st_mode & 07777) != (old.st_mode & 07777) && fs.fchmod(fd, old.st_mode & 07777) < 0) {
    return Carried::NotAll;
  }
  return Carried::All;
}

}  // namespace tessery
