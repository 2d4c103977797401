/*
 * Binds the FileSystem interface to Linux system calls through PosixFileSystem, a single instance
 * of which FileSystem::real hands out, and builds make_folders on top of whichever FileSystem it
 * is given. Each override makes one call and turns a failure into minus errno, so callers compare
 * against negative codes and never read errno themselves. Answers with no fixed size go through
 * read_sized (extended attributes) or a doubling buffer (readlink). Some kernel codes are folded
 * into the one the interface promises, such as -ENOSYS into -EOPNOTSUPP.
 */
#include "core/os/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/paths/path_components.h"

namespace tessery {
namespace {

// A failed call returns a negative value with errno set, so the result becomes minus errno; zero
// or a positive count passes through unchanged, e.g. -1 with errno ENOENT gives -ENOENT.
int result_of(int r) { return r < 0 ? -errno : r; }

// Maps the d_type of a directory entry: DT_UNKNOWN comes back where the file system fills in no
// type, and FIFOs, sockets and device types all land in Other.
FolderEntry::Kind kind_of(unsigned char type) {
  switch (type) {
    case DT_UNKNOWN:
      return FolderEntry::Kind::Unknown;
    case DT_DIR:
      return FolderEntry::Kind::Directory;
    case DT_REG:
      return FolderEntry::Kind::File;
    case DT_LNK:
      return FolderEntry::Kind::Symlink;
    default:
      return FolderEntry::Kind::Other;
  }
}

// Reads a variable-length answer (an attribute list or value) through a call
// that fills a buffer: asks for the size, then reads, and asks again if the
// answer grew in between.
template <typename Call>
int read_sized(Call call, std::string* out) {
  // The first call, with a null buffer, asks only for the size; a size of 0 skips the second call
  // and leaves `out` empty. If the answer grew between the two calls, the second fails with ERANGE
  // and the loop starts over with the new size; any other failure is returned.
  for (;;) {
    ssize_t size = call(nullptr, 0);
    if (size < 0) return -errno;
    out->resize(static_cast<std::size_t>(size));
    ssize_t n = size == 0 ? 0 : call(out->data(), out->size());
    if (n >= 0) {
      // The answer may also have shrunk between the calls, so the string is cut to the bytes
      // actually read.
      out->resize(static_cast<std::size_t>(n));
      return 0;
    }
    if (errno != ERANGE) return -errno;
  }
}

// The kernel lists names each ending in a NUL, e.g. "user.a\0user.b\0" gives "user.a" and
// "user.b"; empty pieces are dropped, a last name without a NUL is kept, and a negative `r` is
// passed on without touching `names`.
int split_names(int r, const std::string& list, std::vector<std::string>* names) {
  if (r < 0) return r;
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = list.find('\0', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) names->push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}

// File systems that write every change to new blocks.
bool copies_on_write(long type) {
  // Matched against the f_type that fstatfs fills in.
  constexpr long kZfs = 0x2fc12fc1;
  constexpr long kBcachefs = 0xca451a4e;
  return type == BTRFS_SUPER_MAGIC || type == kZfs || type == kBcachefs;
}

// Whether an extent of the file is shared with another file, asking for a
// batch of extents at a time.
bool has_shared_extent(int fd) {
  constexpr unsigned kBatch = 64;
  // Room for the fiemap header plus 64 extents, the most one ioctl returns here.
  std::vector<char> buffer(sizeof(fiemap) + kBatch * sizeof(fiemap_extent));
  __u64 start = 0;
  for (;;) {
    // Zeroed by hand: the kernel's struct ends in an array of no size, which
    // a value-initialisation would have to spell.
    std::memset(buffer.data(), 0, buffer.size());
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_start = start;
    // Each round asks for the rest of the file from `start`, up to 64 extents of it.
    map->fm_length = FIEMAP_MAX_OFFSET - start;
    map->fm_extent_count = kBatch;
    // A failing ioctl (a file system without FIEMAP) and a range with no extents (an empty file,
    // or a hole to the end) both count as not shared.
    if (::ioctl(fd, FS_IOC_FIEMAP, map) < 0 || map->fm_mapped_extents == 0) return false;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
      const fiemap_extent& extent = map->fm_extents[i];
      if (extent.fe_flags & FIEMAP_EXTENT_SHARED) return true;
      // The file's last extent ends the search without a shared one.
      if (extent.fe_flags & FIEMAP_EXTENT_LAST) return false;
      // After a full batch without the last extent, the next round starts where the last extent
      // read ends; e.g. a file of 100 unshared extents takes a batch of 64, then one of 36 whose
      // last carries FIEMAP_EXTENT_LAST.
      start = extent.fe_logical + extent.fe_length;
    }
  }
}

class PosixFileSystem final : public FileSystem {
 public:
  int open(const std::string& path, int flags, mode_t mode) override {
    // O_CLOEXEC is always added, so no descriptor opened here is inherited across an exec.
    return result_of(::open(path.c_str(), flags | O_CLOEXEC, mode));
  }
  ssize_t write(int fd, const char* data, std::size_t size) override {
    ssize_t n = ::write(fd, data, size);
    return n < 0 ? -errno : n;
  }
  ssize_t pwrite(int fd, const char* data, std::size_t size, off_t offset) override {
    ssize_t n = ::pwrite(fd, data, size, offset);
    return n < 0 ? -errno : n;
  }
  ssize_t read(int fd, char* data, std::size_t size) override {
    ssize_t n = ::read(fd, data, size);
    return n < 0 ? -errno : n;
  }
  int fsync(int fd) override { return result_of(::fsync(fd)); }
  int reserve(int fd, off_t length) override {
    // A length of zero or less reserves nothing and succeeds without a call.
    if (length <= 0) return 0;
    // FALLOC_FL_KEEP_SIZE allocates the blocks while st_size stays the same; -ENOSYS is reported
    // as -EOPNOTSUPP so callers test a single code for "cannot".
    int r = result_of(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length));
    return r == -ENOSYS ? -EOPNOTSUPP : r;
  }
  int ftruncate(int fd, off_t length) override { return result_of(::ftruncate(fd, length)); }
  int fstat(int fd, struct stat* info) override { return result_of(::fstat(fd, info)); }
  int fchmod(int fd, mode_t mode) override { return result_of(::fchmod(fd, mode)); }
  int fchown(int fd, uid_t uid, gid_t gid) override { return result_of(::fchown(fd, uid, gid)); }
  int close(int fd) override { return result_of(::close(fd)); }
  int stat(const std::string& path, struct stat* info) override {
    return result_of(::stat(path.c_str(), info));
  }
  int lstat(const std::string& path, struct stat* info) override {
    return result_of(::lstat(path.c_str(), info));
  }
  int check_writable(const std::string& path) override {
    return result_of(::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS));
  }
  int rename(const std::string& from, const std::string& to) override {
    return result_of(::rename(from.c_str(), to.c_str()));
  }
  int rename_noreplace(const std::string& from, const std::string& to) override {
    int r = result_of(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
    // -ENOSYS, where renameat2 is missing, becomes the -EINVAL that the interface gives for a file
    // system that cannot rename without replacing.
    return r == -ENOSYS ? -EINVAL : r;
  }
  int link(const std::string& from, const std::string& to) override {
    return result_of(::link(from.c_str(), to.c_str()));
  }
  int unlink(const std::string& path) override { return result_of(::unlink(path.c_str())); }
  int mkdir(const std::string& path, mode_t mode) override {
    return result_of(::mkdir(path.c_str(), mode));
  }
  int open_unnamed(const std::string& folder, mode_t mode) override {
    return result_of(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
  }
  int link_open_file(int fd, const std::string& path) override {
    // Through /proc any user may link the file; the direct form needs a
    // privilege, and serves where /proc is not mounted.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    // Only a missing /proc entry leads to the direct form; any other failure, such as -EEXIST for
    // a taken name, is returned as it is.
    if (errno != ENOENT) return -errno;
    // AT_EMPTY_PATH with an empty name links the file that `fd` itself refers to.
    return result_of(::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH));
  }
  int list_folder(const std::string& folder, std::vector<FolderEntry>* entries) override {
    // The unique_ptr closes the directory on every return.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return -errno;
    while (dirent* entry = ::readdir(dir.get())) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Entries are appended; whatever `entries` already held stays in front.
      entries->push_back({std::move(name), kind_of(entry->d_type)});
    }
    return 0;
  }
  int sync_folder(const std::string& folder) override {
    // A folder's entries are flushed through an fsync on a descriptor of the folder itself, opened
    // read-only.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    // The value returned is the fsync's; the close that follows does not change it.
    int r = result_of(::fsync(fd));
    ::close(fd);
    return r;
  }
  int list_attributes(const std::string& path, std::vector<std::string>* names) override {
    std::string list;
    const char* file = path.c_str();
    // The lambda holds a pointer into `path`, which stays alive until read_sized returns.
    int r = read_sized([file](char* b, std::size_t n) { return ::listxattr(file, b, n); }, &list);
    return split_names(r, list, names);
  }
  int get_attribute(const std::string& path, const std::string& name, std::string* value) override {
    const char* file = path.c_str();
    const char* key = name.c_str();
    return read_sized([=](char* b, std::size_t n) { return ::getxattr(file, key, b, n); }, value);
  }
  int list_open_attributes(int fd, std::vector<std::string>* names) override {
    std::string list;
    int r = read_sized([fd](char* b, std::size_t n) { return ::flistxattr(fd, b, n); }, &list);
    return split_names(r, list, names);
  }
  int get_open_attribute(int fd, const std::string& name, std::string* value) override {
    const char* key = name.c_str();
    return read_sized([=](char* b, std::size_t n) { return ::fgetxattr(fd, key, b, n); }, value);
  }
  int set_open_attribute(int fd, const std::string& name, const std::string& value) override {
    return result_of(::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0));
  }
  int remove_open_attribute(int fd, const std::string& name) override {
    return result_of(::fremovexattr(fd, name.c_str()));
  }
  int get_flags(const std::string& path, unsigned* flags) override {
    // Non-blocking, so that a pipe opened only to be asked does not wait.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -errno;
    int r = get_open_flags(fd, flags);
    ::close(fd);
    return r;
  }
  // The kernel reads and writes an int, whatever the ioctl's declared type.
  int get_open_flags(int fd, unsigned* flags) override {
    int value = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &value) < 0) return -errno;
    *flags = static_cast<unsigned>(value);
    return 0;
  }
  int set_open_flags(int fd, unsigned flags) override {
    int value = static_cast<int>(flags);
    // Passed as an int for the same reason as in get_open_flags.
    return result_of(::ioctl(fd, FS_IOC_SETFLAGS, &value));
  }
  int unshare(int fd, off_t length) override {
    // As with reserve, a length of zero or less does nothing.
    if (length <= 0) return 0;
    int r = result_of(::fallocate(fd, FALLOC_FL_UNSHARE_RANGE, 0, length));
    // -EINVAL as well as -ENOSYS becomes -EOPNOTSUPP, the one code the interface gives for
    // "cannot".
    return r == -ENOSYS || r == -EINVAL ? -EOPNOTSUPP : r;
  }
  int overwrite_needs_space(int fd) override {
    struct statfs info {};
    // A file system that copies on write answers 1 without looking at the file; a failing fstatfs
    // falls through to the extent check rather than failing the call.
    if (::fstatfs(fd, &info) == 0 && copies_on_write(static_cast<long>(info.f_type))) return 1;
    // Elsewhere only blocks shared with another file make an overwrite need space; the answer is
    // never negative.
    return has_shared_extent(fd) ? 1 : 0;
  }
  // FICLONE is issued on the destination, with the source descriptor as its argument.
  int clone_file(int from, int to) override { return result_of(::ioctl(to, FICLONE, from)); }
  int free_space(int fd, off_t* bytes) override {
    struct statvfs info {};
    if (::fstatvfs(fd, &info) < 0) return -errno;
    *bytes = static_cast<off_t>(info.f_bavail * info.f_frsize);
    return 0;
  }
  int readlink(const std::string& path, std::string* target) override {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
      // readlink writes no terminating NUL and cuts a long target short without an error.
      ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
      if (n < 0) return -errno;
      // A result that fills the buffer may have been cut, so only a shorter one is taken as whole.
      if (static_cast<std::size_t>(n) < buffer.size()) {
        target->assign(buffer.data(), static_cast<std::size_t>(n));
        return 0;
      }
      // Otherwise the buffer doubles and the call repeats, e.g. from PATH_MAX to twice that.
      buffer.resize(buffer.size() * 2);
    }
  }
  int realpath(const std::string& path, std::string* canonical) override {
    // Given a null buffer, realpath allocates the result with malloc, which the unique_ptr frees
    // with std::free.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return -errno;
    canonical->assign(resolved.get());
    return 0;
  }
};

}  // namespace

FileSystem& FileSystem::real() {
  // Made once, on first use, as a function-local static; it is never deleted, so it stays valid
  // even while other statics are destroyed at exit.
  static PosixFileSystem* instance = new PosixFileSystem();
  return *instance;
}

namespace {

// "a//b/./c/" as "a/b/c": mkdir of "x/." must be able to make "x" first.
std::string normalised(const std::string& path) {
  // An absolute path keeps its leading slash.
  std::string out = !path.empty() && path[0] == '/' ? "/" : "";
  for (std::string_view part : split_path(path)) {
    // Empty parts and "." are dropped; ".." is kept as it is.
    if (!part.empty() && part != ".") {
      // A slash goes in only between parts, so "/" followed by "x" gives "/x", not "//x".
      if (!out.empty() && out.back() != '/') out += '/';
      out += part;
    }
  }
  // A path with no part left, such as "" or "./", becomes ".", the current folder.
  return out.empty() ? "." : out;
}

int make_all(const std::string& path, mode_t mode, FileSystem& fs) {
  // The common case first: a single mkdir when the parent already exists.
  int r = fs.mkdir(path, mode);
  if (r == 0) return 0;
  struct stat info {};
  // An existing name counts as success only if it is a folder; a file in the way keeps -EEXIST.
  if (r == -EEXIST) return fs.stat(path, &info) == 0 && S_ISDIR(info.st_mode) ? 0 : r;
  // Only a missing parent leads to making parents; -EACCES and any other failure end the attempt.
  if (r != -ENOENT) return r;
  std::string parent = folder_of(path);
  // With no parent left to make, the -ENOENT stands; this also ends the recursion.
  if (parent == path || parent == "." || parent == "/") return r;
  // e.g. "a/b/c" with nothing present: mkdir of "a/b/c" fails with ENOENT, so "a/b" is made the
  // same way (making "a" first), then "a/b/c" is tried again.
  if (int p = make_all(parent, mode, fs); p < 0) return p;
  r = fs.mkdir(path, mode);
  // Another process may make the same folder between the two mkdirs; a folder found then still
  // counts as success.
  if (r == -EEXIST && fs.stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return 0;
  return r;
}

}  // namespace

int make_folders(const std::string& path, mode_t mode, FileSystem& fs) {
  // Each parent that make_all walks up through is then a plain path of names.
  return make_all(normalised(path), mode, fs);
}

std::string os_error_text(int error_number) {
  char buffer[256];
  // The GNU strerror_r returns the message, which may not be in the buffer.
  const char* message = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace tessery
