#include "core/ops/fs/in_place_write.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/ops/fs/byte_writes.h"
#include "core/ops/fs/fs_failures.h"
#include "core/ops/fs/pending_file.h"
#include "core/paths/path_components.h"

namespace tessery {
namespace {

// Some file systems stop allocating when a signal comes (the program takes
// the end signals), and are asked again.
template <typename Call>
int retried(Call call) {
  int r = 0;
  do {
    r = call();
  } while (r == -EINTR);
  return r;
}

bool clone_unsupported(int r) {
  return r == -EOPNOTSUPP || r == -EXDEV || r == -EINVAL || r == -ENOTTY || r == -EBADF;
}

enum class Copy { PutIn, NotPossible };

// Writes the new content whole into a file of its own on the file system of
// `path`, then gives `fd` that file's blocks. A failure before the blocks
// are given leaves `fd` as it was.
Result<Copy> write_through_copy(const std::string& path, int fd, std::string_view bytes,
                                off_t old_size, FileSystem& fs) {
  std::string real;
  if (fs.realpath(path, &real) < 0) return Copy::NotPossible;
  // Never named for good: it takes no name, and one it was given goes with
  // it.
  std::optional<PendingFile> copy =
      PendingFile::make(folder_of(real), last_component(real), 0600, PendingFile::Replace::No, fs);
  if (!copy) return Copy::NotPossible;
  if (std::string failed = write_and_flush(fs, copy->fd(), bytes); !failed.empty()) {
    return write_failure(path, failed);
  }
  const off_t new_size = static_cast<off_t>(bytes.size());
  // A clone that ends inside the file would be refused: a shorter content
  // is carried to the old length by a hole, cut off after the clone.
  if (new_size < old_size && fs.ftruncate(copy->fd(), old_size) < 0) return Copy::NotPossible;
  if (int r = fs.clone_file(copy->fd(), fd); r < 0) {
    if (clone_unsupported(r)) return Copy::NotPossible;
    return write_failure(path, -r);
  }
  if (new_size < old_size) {
    if (int r = fs.ftruncate(fd, new_size); r < 0) return write_failure(path, -r);
  }
  if (int r = fs.fsync(fd); r < 0) return write_failure(path, -r);
  return Copy::PutIn;
}

}  // namespace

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
  const off_t kept = std::min(old_size, new_size);

  if (kept > 0) {
    const int unshared = retried([&] { return fs.unshare(fd, kept); });
    if (unshared < 0 && unshared != -EOPNOTSUPP) return write_failure(path, -unshared);
    if (unshared == -EOPNOTSUPP && fs.overwrite_needs_space(fd) == 1) {
      Result<Copy> copy = write_through_copy(path, fd, bytes, old_size, fs);
      if (!copy) return copy.error();
      if (copy.value() == Copy::PutIn) return {};
      off_t room = 0;
      if (fs.free_space(fd, &room) == 0 && room < new_size) return write_failure(path, ENOSPC);
    }
  }

  // A file system that cannot reserve goes on without: the tail below still
  // tells whether the content fits before the old content is touched.
  const int reserved = retried([&] { return fs.reserve(fd, new_size); });
  if (reserved < 0 && reserved != -EOPNOTSUPP) {
    // A reservation that ran out of room keeps what it got beyond the end
    // (ext4 does); cutting the file to its own length gives that back.
    fs.ftruncate(fd, old_size);
    return write_failure(path, -reserved);
  }
  const std::size_t head = static_cast<std::size_t>(kept);
  if (std::string failed = write_all(fs, fd, bytes.substr(head), old_size); !failed.empty()) {
    fs.ftruncate(fd, old_size);
    return write_failure(path, failed);
  }
  if (std::string failed = write_all(fs, fd, bytes.substr(0, head), 0); !failed.empty()) {
    return write_failure(path, failed);
  }
  if (new_size < old_size) {
    if (int r = fs.ftruncate(fd, new_size); r < 0) return write_failure(path, -r);
  }
  if (int r = fs.fsync(fd); r < 0) return write_failure(path, -r);
  return {};
}

}  // namespace tessery
