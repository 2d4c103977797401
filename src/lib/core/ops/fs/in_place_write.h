// The write in place: the new content goes into the file that holds the
// old one, for a file that a new one cannot stand in for (file_writes.h
// says which). It never leaves the file mixed when it fails: an answer of
// failure means the file is byte for byte as it was.
//
// The space for the new length is reserved first (fallocate), the part
// beyond the old end is written before anything of the old content is
// touched, then the rest over it, then the file is cut to length and
// flushed. Where the file system cannot reserve space, writing the part
// beyond the old end first still finds out whether it fits, and a failure
// cuts the file back to its old length.
//
// Writing over the old content takes new space where the file system
// copies on write (btrfs) or the file shares its blocks with another
// (reflinked copies on xfs). The shared blocks are then first given to the
// file alone (FALLOC_FL_UNSHARE_RANGE), which fails with the file as it
// was where there is no room; where the file system cannot, the new
// content is written whole into a file without a name beside it and put in
// by sharing that file's blocks (FICLONE), which takes no new space; and
// where neither can be done, the write goes on only with room for the
// whole content free.
#pragma once

#include <string>
#include <string_view>

#include "core/os/file_system.h"
#include "core/result.h"

namespace tessery {

// The failures are write_whole_file's texts.
// REQUIRES: `path` names a regular file.
Result<void> write_in_place(const std::string& path, std::string_view bytes, FileSystem& fs);

}  // namespace tessery
