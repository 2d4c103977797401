// A file whose content is being written beside its target, and that takes
// the target's name only once the content is whole. Where the file system
// allows, it has no name at all until then, so a process killed half way
// leaves nothing behind; elsewhere it is named ".<name>.tmp-<pid>-<12 hex>".
// Such a leftover is removed by a later write of the same target only if it
// is a regular file of this user, named exactly so (or ".<name>.tmp-<12
// hex>", the same name without a process id), unchanged for an hour, and its
// writing process has ended: a write of another user, or one still going
// on, is never touched. A folder that keeps every name put in it (chattr +a)
// never gets a temporary name, as it could never be removed.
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

  enum class Naming { UnnamedFirst, Named };

  // A new file in `folder` for the target `name`, open for reading and
  // writing, with `mode` narrowed by the umask. `replace` says whether it
  // will take the name of an existing file; `Naming::Named` asks for a
  // temporary name even where a file without one could be made. Nothing
  // where the folder does not let this process create files, and where the
  // file would need a name that the folder keeps for good: a replace in a
  // folder that keeps its names, a temporary name in it, or a temporary
  // name too long for the system. First removes the target's leftovers
  // (once per target and process).
  static std::optional<PendingFile> make(const std::string& folder, const std::string& name,
                                         mode_t mode, Replace replace, FileSystem& fs,
                                         Naming naming = Naming::UnnamedFirst);

  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&&) = delete;
  PendingFile(const PendingFile&) = delete;
  // Closes the file; one that has not taken its name is removed.
  ~PendingFile();

  int fd() const { return fd_; }
  bool unnamed() const { return temp_.empty(); }

  // Gives the file the name `target`, in the same folder. With
  // `Replace::Yes` an existing target is replaced in one step (a rename);
  // with `Replace::No` it fails with -EEXIST where the target exists, also
  // on a file system that refuses links, and the temporary name is gone in
  // the same step wherever the file system can. 0, or minus the errno of
  // the step that failed; -ENOENT also where a file without a name cannot
  // be linked here (no /proc), and -EPERM where the file system refuses to
  // link one (a named pending file then does).
  // REQUIRES: the content is written and flushed.
  int take_name(const std::string& target, Replace replace);

 private:
  PendingFile(FileSystem& fs, std::string folder, std::string name, int fd, std::string temp,
              bool kept_names = false);
  int link_then_drop_temp(const std::string& target);

  FileSystem* fs_;
  std::string folder_;
  std::string name_;
  int fd_;
  std::string temp_;  // empty while the file has no name
  bool kept_names_;   // the folder keeps every name put in it
  bool named_ = false;
};

}  // namespace tessery
