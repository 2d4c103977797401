// A file whose content is being written beside its target, and that takes
// the target's name only once the content is whole. Where the file system
// allows, it has no name at all until then, so a process killed half way
// leaves nothing behind; elsewhere it is named ".<name>.tmp-<pid>-<12 hex>".
// Such a leftover is removed by a later write of the same target only if it
// is a regular file of this user, named exactly so (or ".<name>.tmp-<12
// hex>", the same name without a process id), unchanged for an hour, and its
// writing process has ended: a write of another user, or one still going
// on, is never touched.
//
// One pending file belongs to one thread; the leftover removal may run on
// several at once.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "core/os/file_system.h"

namespace tessery {

class PendingFile {
 public:
  enum class Replace { No, Yes };

  // A new file in `folder` for the target `name`, open for writing, with
  // `mode` narrowed by the umask; nothing where the folder does not let this
  // process create files. First removes the target's leftovers (once per
  // target and process).
  static std::optional<PendingFile> make(const std::string& folder, const std::string& name,
                                         mode_t mode, FileSystem& fs);

  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&&) = delete;
  PendingFile(const PendingFile&) = delete;
  // Closes the file; one that has not taken its name is removed.
  ~PendingFile();

  int fd() const { return fd_; }

  // Gives the file the name `target`, in the same folder. With
  // `Replace::Yes` an existing target is replaced in one step (a rename);
  // with `Replace::No` it fails with -EEXIST where the target exists. 0, or
  // minus the errno of the step that failed; -ENOENT also where a file
  // without a name cannot be linked here (no /proc).
  // REQUIRES: the content is written and flushed.
  int take_name(const std::string& target, Replace replace);

 private:
  PendingFile(FileSystem& fs, std::string folder, std::string name, int fd, std::string temp);

  FileSystem* fs_;
  std::string folder_;
  std::string name_;
  int fd_;
  std::string temp_;  // empty while the file has no name
  bool named_ = false;
};

}  // namespace tessery
