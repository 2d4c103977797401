#include "core/ops/fs/file_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "core/ops/fs/byte_writes.h"
#include "core/ops/fs/file_attributes.h"
#include "core/ops/fs/fs_failures.h"
#include "core/ops/fs/in_place_write.h"
#include "core/ops/fs/pending_file.h"
#include "core/paths/path_components.h"

namespace tessery {
namespace {

// Holds the turn of one write to a file: writes through the same path wait
// for each other. The paths are taken in their canonical form, so that a
// link or a "./" does not make two of one.
class WriteTurn {
 public:
  WriteTurn(const std::string& path, FileSystem& fs) : key_(canonical(path, fs)) {
    {
      std::lock_guard lock(table_mutex());
      std::unique_ptr<Turns>& turns = table()[key_];
      if (!turns) turns = std::make_unique<Turns>();
      ++turns->users;
      turns_ = turns.get();
    }
    turns_->mutex.lock();
  }
  ~WriteTurn() {
    turns_->mutex.unlock();
    std::lock_guard lock(table_mutex());
    if (--turns_->users == 0) table().erase(key_);
  }
  WriteTurn(const WriteTurn&) = delete;
  WriteTurn& operator=(const WriteTurn&) = delete;

 private:
  struct Turns {
    std::mutex mutex;
    int users = 0;
  };

  // A file that is not there yet by its folder's canonical form.
  static std::string canonical(const std::string& path, FileSystem& fs) {
    std::string real;
    if (fs.realpath(path, &real) == 0) return real;
    if (fs.realpath(folder_of(path), &real) == 0) return real + "/" + last_component(path);
    return path;
  }
  // Never destroyed: a worker may still be writing while the process exits.
  static std::mutex& table_mutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
  }
  static std::map<std::string, std::unique_ptr<Turns>>& table() {
    static auto* turns = new std::map<std::string, std::unique_ptr<Turns>>();
    return *turns;
  }

  std::string key_;
  Turns* turns_ = nullptr;
};

// Refusals of a name change that a write in place does not meet: a target
// that is a mount point (EBUSY), another file system (EXDEV), a rename that
// the folder or a security module forbids (EPERM, EACCES), a file without a
// name that cannot be linked here (ENOENT), a temporary name longer than
// the system takes (ENAMETOOLONG).
bool name_change_refused(int r) {
  return r == -EBUSY || r == -EXDEV || r == -EPERM || r == -EACCES || r == -ENOENT ||
         r == -ENAMETOOLONG;
}

// Appends, targets that are not regular files, a creation through a link
// that points nowhere yet, and the writes whose open fails: the bytes go as
// they come.
Result<void> write_as_stream(const std::string& path, std::string_view bytes,
                             const WriteFileOptions& options, FileSystem& fs) {
  int flags = O_WRONLY | (options.append ? O_APPEND : O_TRUNC);
  if (options.create_new) {
    flags |= O_CREAT | O_EXCL;
  } else if (options.create) {
    flags |= O_CREAT;
  }
  int fd = fs.open(path, flags, options.mode);
  if (fd < 0) return open_failure(path, -fd);
  std::string failed = write_all(fs, fd, bytes);
  fs.close(fd);
  if (!failed.empty()) return write_failure(path, failed);
  return {};
}

// A new file where no pending file can be made or named: it is created
// here, and removed again if its content does not get there whole.
Result<void> create_in_place(const std::string& path, std::string_view bytes,
                             const WriteFileOptions& options, FileSystem& fs) {
  int fd = fs.open(path, O_WRONLY | O_CREAT | O_EXCL, options.mode);
  if (fd == -EEXIST && !options.create_new) return write_in_place(path, bytes, fs);
  if (fd < 0) return open_failure(path, -fd);
  std::string failed = write_and_flush(fs, fd, bytes);
  fs.close(fd);
  if (!failed.empty()) {
    fs.unlink(path);
    return write_failure(path, failed);
  }
  if (int r = flush_folder_where_possible(folder_of(path), fs); r < 0) {
    return write_failure(path, -r);
  }
  return {};
}

// Where the new content went: under the target's name, or nowhere yet
// because the file must be written in place.
enum class Placement { Named, WriteInPlace };

// `old` is the status of the regular file at `target`, the path itself or
// the file its link names.
Result<Placement> replace(const std::string& path, const std::string& target,
                          std::string_view bytes, const struct stat& old, FileSystem& fs) {
  const std::string folder = folder_of(target);
  // 0600 until it has the old file's permissions, so that no one else can
  // open it in between.
  std::optional<PendingFile> pending =
      PendingFile::make(folder, last_component(target), 0600, PendingFile::Replace::Yes, fs);
  if (!pending) return Placement::WriteInPlace;
  // Carried before the content, so that a file that cannot be replaced is
  // known before it is written twice, and a flag that only an empty file
  // takes (no copy on write) is set.
  if (carry_metadata(target, old, pending->fd(), fs) == Carried::NotAll) {
    return Placement::WriteInPlace;
  }
  if (std::string failed = write_and_flush(fs, pending->fd(), bytes); !failed.empty()) {
    return write_failure(path, failed);
  }
  // Carried once more from the old file as it is now: a mode, an ACL or an
  // owner changed during the write is kept, and the new file is never
  // wider than the old one.
  struct stat now {};
  if (fs.stat(target, &now) == 0 &&
      carry_metadata(target, now, pending->fd(), fs) == Carried::NotAll) {
    return Placement::WriteInPlace;
  }
  if (int r = pending->take_name(target, PendingFile::Replace::Yes); r < 0) {
    if (name_change_refused(r)) return Placement::WriteInPlace;
    return write_failure(path, -r);
  }
  if (int r = flush_folder_where_possible(folder, fs); r < 0) return write_failure(path, -r);
  return Placement::Named;
}

Result<Placement> create(const std::string& path, std::string_view bytes,
                         const WriteFileOptions& options, FileSystem& fs) {
  const std::string folder = folder_of(path);
  // A file without a name that this file system will not link is written
  // again under a temporary name.
  for (PendingFile::Naming naming :
       {PendingFile::Naming::UnnamedFirst, PendingFile::Naming::Named}) {
    std::optional<PendingFile> pending = PendingFile::make(
        folder, last_component(path), options.mode, PendingFile::Replace::No, fs, naming);
    if (!pending) return Placement::WriteInPlace;
    if (std::string failed = write_and_flush(fs, pending->fd(), bytes); !failed.empty()) {
      return write_failure(path, failed);
    }
    int r = pending->take_name(path, PendingFile::Replace::No);
    // A file that appeared in the meantime is replaced, as one that was
    // there before would have been emptied.
    if (r == -EEXIST && !options.create_new) {
      r = pending->take_name(path, PendingFile::Replace::Yes);
    }
    if (r == -EEXIST) return open_failure(path, EEXIST);
    if (r < 0 && pending->unnamed() && naming == PendingFile::Naming::UnnamedFirst) continue;
    if (name_change_refused(r)) return Placement::WriteInPlace;
    if (r < 0) return write_failure(path, -r);
    if (r = flush_folder_where_possible(folder, fs); r < 0) return write_failure(path, -r);
    return Placement::Named;
  }
  return Placement::WriteInPlace;
}

}  // namespace

Result<void> write_whole_file(const std::string& path, std::string_view bytes,
                              const WriteFileOptions& options, FileSystem& fs) {
  WriteTurn turn(path, fs);
  if (options.append) return write_as_stream(path, bytes, options, fs);

  struct stat link_info {};
  const bool is_link = fs.lstat(path, &link_info) == 0 && S_ISLNK(link_info.st_mode);
  struct stat info {};
  const int found = fs.stat(path, &info);
  if (found == 0) {
    if (options.create_new) return open_failure(path, EEXIST);
    if (!S_ISREG(info.st_mode)) return write_as_stream(path, bytes, options, fs);
    // The replace must not let anyone change a file that they could not
    // write in place: the same test, with the same failure.
    if (int r = fs.check_writable(path); r < 0) return open_failure(path, -r);
    std::string target = path;
    // Through a link the file it points to is replaced, and the link stays.
    if (info.st_nlink > 1 || (is_link && fs.realpath(path, &target) < 0)) {
      return write_in_place(path, bytes, fs);
    }
    Result<Placement> placed = replace(path, target, bytes, info, fs);
    if (!placed) return placed.error();
    if (placed.value() == Placement::Named) return {};
    return write_in_place(path, bytes, fs);
  }
  if (found == -ENOENT && (options.create || options.create_new) && !is_link) {
    Result<Placement> placed = create(path, bytes, options, fs);
    if (!placed) return placed.error();
    if (placed.value() == Placement::Named) return {};
    return create_in_place(path, bytes, options, fs);
  }
  return write_as_stream(path, bytes, options, fs);
}

}  // namespace tessery
