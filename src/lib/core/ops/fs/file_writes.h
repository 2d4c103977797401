// Writing a whole file ("plugin:fs|write_text_file"), in one of two ways.
//
// The replace, taken for a regular file with one name and for a new file:
// the content goes to a pending file beside the target (pending_file.h),
// which is given the old file's owner, extended attributes (its ACL among
// them), permissions and chattr flags (file_attributes.h), flushed to the
// disk, given them once more as the old file has them then, and then takes
// the target's name in one step; the folder is flushed after it. A crash at
// any moment leaves the old content or the new, whole; a new file has its
// name only once it is whole, also where the file system refuses links, and
// a failed one leaves nothing. A failed flush of the folder is answered as
// the write's failure, though the new content then has its name.
//
// The write in place (in_place_write.h), taken where a new file could not
// stand in for the old one: a file with further hard links (they would
// keep the old content), an owner, extended attribute, mode or flag that
// the new file needs and could not be given, a folder in which this
// process may write the file but not create one, a folder that keeps every
// name put in it (chattr +a), a temporary name too long for the system,
// and a rename that the system refuses (EBUSY for a file that is a bind
// mount, EXDEV, EPERM, EACCES). A failure leaves the file as it was.
//
// Appends and targets that are not regular files (a device, a pipe) are
// written as they come, and so is the creation of a file through a link
// that points nowhere yet.
//
// Any thread may call. Writes through one path take turns: each waits for
// the one before to end, so that two writes in place never mix.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "core/os/file_system.h"
#include "core/result.h"

namespace tessery {

struct WriteFileOptions {
  bool append = false;
  bool create = true;
  bool create_new = false;
  // The permission bits of a file that the write creates, narrowed by the
  // umask; an existing file keeps its own.
  mode_t mode = 0666;
};

// Writes `bytes` to `path` as the options say; the failures are the texts
// the page receives ("failed to open file at path: {} with error: {}",
// "failed to write bytes to file at path: {} with error: {}"). A target that
// the caller may not write is refused as opening it would be.
Result<void> write_whole_file(const std::string& path, std::string_view bytes,
                              const WriteFileOptions& options, FileSystem& fs);

}  // namespace tessery
