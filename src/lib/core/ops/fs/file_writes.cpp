#include "core/ops/fs/file_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/ops/fs/file_attributes.h"
#include "core/ops/fs/fs_failures.h"
#include "core/ops/fs/pending_file.h"
#include "core/paths/path_components.h"

namespace tessery {
namespace {

// Writes every byte at `offset` on (or at the file's position when `offset`
// is negative), retrying interrupted writes. Empty on success, else the
// reason.
std::string write_all(FileSystem& fs, int fd, std::string_view bytes, off_t offset = -1) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const char* data = bytes.data() + done;
    const std::size_t size = bytes.size() - done;
    ssize_t n = offset < 0 ? fs.write(fd, data, size)
                           : fs.pwrite(fd, data, size, offset + static_cast<off_t>(done));
    if (n == -EINTR) continue;
    if (n < 0) return os_error_text(static_cast<int>(-n));
    if (n == 0) return "failed to write whole buffer";
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::string write_and_flush(FileSystem& fs, int fd, std::string_view bytes) {
  std::string failed = write_all(fs, fd, bytes);
  if (failed.empty()) {
    if (int r = fs.fsync(fd); r < 0) failed = os_error_text(-r);
  }
  return failed;
}

// Refusals of a name change that a write in place does not meet: a target
// that is a mount point (EBUSY), another file system (EXDEV), a rename that
// the folder or a security module forbids (EPERM, EACCES), a file without a
// name that cannot be linked here (ENOENT).
bool name_change_refused(int r) {
  return r == -EBUSY || r == -EXDEV || r == -EPERM || r == -EACCES || r == -ENOENT;
}

// After a name changed in `folder`. A folder this process may not open, or
// one on a file system that cannot flush folders, is left as it is.
int sync_folder(const std::string& folder, FileSystem& fs) {
  int r = fs.sync_folder(folder);
  return r == -EACCES || r == -EINVAL ? 0 : r;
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

// REQUIRES: `path` names a regular file.
Result<void> write_in_place(const std::string& path, std::string_view bytes, FileSystem& fs) {
  int fd = fs.open(path, O_WRONLY, 0);
  if (fd < 0) return open_failure(path, -fd);
  struct Closer {
    FileSystem& fs;
    int fd;
    ~Closer() { fs.close(fd); }
  } closer{fs, fd};
  struct stat info {};
  if (int r = fs.fstat(fd, &info); r < 0) return write_failure(path, -r);
  const off_t old_size = info.st_size;
  const off_t new_size = static_cast<off_t>(bytes.size());
  // A file system that cannot reserve goes on without: the tail below still
  // tells whether the content fits before the old content is touched. Some
  // stop reserving when a signal comes (the program takes the end signals),
  // and are asked again.
  int reserved = 0;
  do {
    reserved = fs.reserve(fd, new_size);
  } while (reserved == -EINTR);
  if (reserved < 0 && reserved != -EOPNOTSUPP) {
    // A reservation that ran out of room keeps what it got beyond the end
    // (ext4 does); cutting the file to its own length gives that back.
    fs.ftruncate(fd, old_size);
    return write_failure(path, -reserved);
  }
  const std::size_t kept = static_cast<std::size_t>(std::min(old_size, new_size));
  if (std::string failed = write_all(fs, fd, bytes.substr(kept), old_size); !failed.empty()) {
    fs.ftruncate(fd, old_size);
    return write_failure(path, failed);
  }
  if (std::string failed = write_all(fs, fd, bytes.substr(0, kept), 0); !failed.empty()) {
    return write_failure(path, failed);
  }
  if (new_size < old_size) {
    if (int r = fs.ftruncate(fd, new_size); r < 0) return write_failure(path, -r);
  }
  if (int r = fs.fsync(fd); r < 0) return write_failure(path, -r);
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
  if (int r = sync_folder(folder_of(path), fs); r < 0) return write_failure(path, -r);
  return {};
}

enum class Outcome { Done, InPlace };

// `old` is the status of the regular file at `target`, the path itself or
// the file its link names.
Result<Outcome> replace(const std::string& path, const std::string& target, std::string_view bytes,
                        const struct stat& old, FileSystem& fs) {
  const std::string folder = folder_of(target);
  // 0600 until it has the old file's permissions, so that no one else can
  // open it in between.
  std::optional<PendingFile> pending = PendingFile::make(folder, last_component(target), 0600, fs);
  if (!pending) return Outcome::InPlace;
  // As root the owner is kept; anyone else writes a file of another owner
  // in place. The new file's group is the one it was given, which a folder
  // with the set-group-ID bit makes the folder's, not the writer's.
  struct stat made {};
  if (int r = fs.fstat(pending->fd(), &made); r < 0) return write_failure(path, -r);
  if ((old.st_uid != made.st_uid || old.st_gid != made.st_gid) &&
      fs.fchown(pending->fd(), old.st_uid, old.st_gid) < 0) {
    return Outcome::InPlace;
  }
  // The attributes before the mode: setting an ACL rewrites the mode's group
  // bits, and the mode then sets the ACL's mask back to the old one.
  if (copy_attributes(target, pending->fd(), fs) < 0 ||
      fs.fchmod(pending->fd(), old.st_mode & 07777) < 0) {
    return Outcome::InPlace;
  }
  if (std::string failed = write_and_flush(fs, pending->fd(), bytes); !failed.empty()) {
    return write_failure(path, failed);
  }
  if (int r = pending->take_name(target, PendingFile::Replace::Yes); r < 0) {
    if (name_change_refused(r)) return Outcome::InPlace;
    return write_failure(path, -r);
  }
  if (int r = sync_folder(folder, fs); r < 0) return write_failure(path, -r);
  return Outcome::Done;
}

Result<Outcome> create(const std::string& path, std::string_view bytes,
                       const WriteFileOptions& options, FileSystem& fs) {
  const std::string folder = folder_of(path);
  std::optional<PendingFile> pending =
      PendingFile::make(folder, last_component(path), options.mode, fs);
  if (!pending) return Outcome::InPlace;
  if (std::string failed = write_and_flush(fs, pending->fd(), bytes); !failed.empty()) {
    return write_failure(path, failed);
  }
  int r = pending->take_name(path, PendingFile::Replace::No);
  // A file that appeared in the meantime is replaced, as one that was there
  // before would have been emptied.
  if (r == -EEXIST && !options.create_new) {
    r = pending->take_name(path, PendingFile::Replace::Yes);
  }
  if (r == -EEXIST) return open_failure(path, EEXIST);
  if (name_change_refused(r)) return Outcome::InPlace;
  if (r < 0) return write_failure(path, -r);
  if (r = sync_folder(folder, fs); r < 0) return write_failure(path, -r);
  return Outcome::Done;
}

}  // namespace

Result<void> write_whole_file(const std::string& path, std::string_view bytes,
                              const WriteFileOptions& options, FileSystem& fs) {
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
    Result<Outcome> outcome = replace(path, target, bytes, info, fs);
    if (!outcome) return outcome.error();
    if (outcome.value() == Outcome::Done) return {};
    return write_in_place(path, bytes, fs);
  }
  if (found == -ENOENT && (options.create || options.create_new) && !is_link) {
    Result<Outcome> outcome = create(path, bytes, options, fs);
    if (!outcome) return outcome.error();
    if (outcome.value() == Outcome::Done) return {};
    return create_in_place(path, bytes, options, fs);
  }
  return write_as_stream(path, bytes, options, fs);
}

}  // namespace tessery
