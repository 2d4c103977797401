// What a file that replaces another must carry over from it: the owner,
// the extended attributes (the POSIX ACL "system.posix_acl_access", "user."
// attributes, security labels), the permission bits and the inode flags
// that chattr sets (no dump, synchronous writes, no access times, no copy
// on write, compression). Without them a board shared with setfacl would
// lose its ACL, and the mode's group bits, which hold the ACL's mask, would
// give the owning group the rights of the mask.
#pragma once

#include <sys/stat.h>

#include <string>

#include "core/os/file_system.h"

namespace tessery {

// Gives the open file `fd` exactly the extended attributes of the file at
// `from`: each one with the same value, and none that `from` lacks (say an
// ACL inherited from the folder's default ACL). A file system that keeps no
// attributes counts as one with none. 0, or minus the errno of the first
// attribute that could not be read, set or removed.
int copy_attributes(const std::string& from, int fd, FileSystem& fs);

enum class Carried { All, NotAll };

// Gives the open file `fd` the owner, extended attributes, permission bits
// and chattr flags of the file at `from`, whose status is `old`. Only what
// differs is set, so a file system that refuses a change (FAT refuses every
// mode) stands in the way only where the change is needed. `NotAll` where
// something needed could not be given: the caller then writes in place.
// Called once more just before the new file takes the name, it carries what
// changed in the meantime.
Carried carry_metadata(const std::string& from, const struct stat& old, int fd, FileSystem& fs);

}  // namespace tessery
