// Carrying a file's extended attributes over to the file that replaces it:
// the POSIX ACL ("system.posix_acl_access"), "user." attributes, security
// labels. Without them a board shared with setfacl would lose its ACL, and
// the mode's group bits, which hold the ACL's mask, would give the owning
// group the rights of the mask.
#pragma once

#include <string>

#include "core/os/file_system.h"

namespace tessery {

// Gives the open file `fd` exactly the extended attributes of the file at
// `from`: each one with the same value, and none that `from` lacks (say an
// ACL inherited from the folder's default ACL). A file system that keeps no
// attributes counts as one with none. 0, or minus the errno of the first
// attribute that could not be read, set or removed.
int copy_attributes(const std::string& from, int fd, FileSystem& fs);

}  // namespace tessery
