// A FUSE file system for the disk tests: it passes every call on to a
// backing folder and can behave like the file systems the writes must
// cope with.
//
// usage: fuse_test_fs BACKING MOUNTPOINT [--fat] [--slow-write-ms N] [--hold FILE]
//   --fat            like FAT through FUSE: links refused (EPERM), renames
//                    with flags refused (EINVAL), chmod refused (ENOSYS),
//                    every file 0644 and every folder 0755, no extended
//                    attributes
//   --slow-write-ms  each write waits up to 2N milliseconds first, N on
//                    average, so that writes in flight change their order
//   --hold FILE      while FILE exists, each write past a file's first
//                    bytes waits; FILE.waiting appears once one does
// Runs in the foreground until unmounted (fusermount3 -u, umount).
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Global state for every callback. main fills it once, before fuse_main, and the callbacks only
// read it.
struct Settings {
  std::string backing;
  bool fat = false;
  int slow_write_ms = 0;
  std::string hold;
} settings;

// FUSE paths start with "/" at the mount's root, so plain concatenation gives the backing path:
// backing "/tmp/b" and "/x/y" give "/tmp/b/x/y".
std::string real(const char* path) { return settings.backing + path; }

// FUSE wants a negated errno on failure. A libc call returns -1 and sets errno, so -1 becomes
// -errno, and 0 or a positive value passes through.
int result(int r) { return r < 0 ? -errno : r; }

// The open descriptor is used when FUSE passes one, so a file unlinked while open still answers.
// Otherwise lstat reports a symlink as itself. FAT mode keeps the type bits and replaces every
// permission bit: 0100600 becomes 0100644.
int get_attributes(const char* path, struct stat* info, fuse_file_info* file) {
  int r = file ? ::fstat(static_cast<int>(file->fh), info) : ::lstat(real(path).c_str(), info);
  if (r < 0) return -errno;
  if (settings.fat) {
    info->st_mode = (info->st_mode & S_IFMT) | (S_ISDIR(info->st_mode) ? 0755 : 0644);
  }
  return 0;
}

// Offset 0 is passed to fill for every entry, so the whole listing is given in one call. The loop
// stops early only when fill reports the buffer full. A readdir error partway through still
// returns 0.
int read_folder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                fuse_readdir_flags) {
  DIR* dir = ::opendir(real(path).c_str());
  if (!dir) return -errno;
  while (dirent* entry = ::readdir(dir)) {
    struct stat info {};
    info.st_ino = entry->d_ino;
    // DTTOIF turns d_type into the mode's type bits. DT_UNKNOWN gives 0.
    info.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
    if (fill(buffer, entry->d_name, &info, 0, static_cast<fuse_fill_dir_flags>(0))) break;
  }
  ::closedir(dir);
  return 0;
}

int make_folder(const char* path, mode_t mode) { return result(::mkdir(real(path).c_str(), mode)); }
int remove_name(const char* path) { return result(::unlink(real(path).c_str())); }
int remove_folder(const char* path) { return result(::rmdir(real(path).c_str())); }

int rename_file(const char* from, const char* to, unsigned int flags) {
  // Only a rename with flags such as RENAME_NOREPLACE or RENAME_EXCHANGE is refused. A plain
  // rename still works in FAT mode.
  if (settings.fat && flags != 0) return -EINVAL;
  return result(::renameat2(AT_FDCWD, real(from).c_str(), AT_FDCWD, real(to).c_str(), flags));
}

int link_file(const char* from, const char* to) {
  // Hard links fail with EPERM in FAT mode, so a writer that links must take another path.
  if (settings.fat) return -EPERM;
  return result(::link(real(from).c_str(), real(to).c_str()));
}

int change_mode(const char* path, mode_t mode, fuse_file_info* file) {
  // ENOSYS tells the caller that chmod is not supported at all, not merely refused.
  if (settings.fat) return -ENOSYS;
  return result(file ? ::fchmod(static_cast<int>(file->fh), mode)
                     : ::chmod(real(path).c_str(), mode));
}

int change_owner(const char* path, uid_t uid, gid_t gid, fuse_file_info* file) {
  if (settings.fat) return -EPERM;
  // lchown, like lstat above, acts on a symlink itself, not on its target.
  return result(file ? ::fchown(static_cast<int>(file->fh), uid, gid)
                     : ::lchown(real(path).c_str(), uid, gid));
}

int cut(const char* path, off_t size, fuse_file_info* file) {
  return result(file ? ::ftruncate(static_cast<int>(file->fh), size)
                     : ::truncate(real(path).c_str(), size));
}

int set_times(const char* path, const timespec times[2], fuse_file_info* file) {
  // AT_SYMLINK_NOFOLLOW keeps the path form consistent with lstat and lchown: a symlink's own
  // times change.
  return result(file ? ::futimens(static_cast<int>(file->fh), times)
                     : ::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int open_file(const char* path, fuse_file_info* file) {
  // O_NOFOLLOW is cleared, so a symlink at this backing path is followed instead of failing with
  // ELOOP. The descriptor stored in fh is the one that the read, write, fsync, fstat and release
  // callbacks use.
  int fd = ::open(real(path).c_str(), file->flags & ~O_NOFOLLOW);
  if (fd < 0) return -errno;
  file->fh = static_cast<uint64_t>(fd);
  return 0;
}

int create_file(const char* path, mode_t mode, fuse_file_info* file) {
  // FAT mode creates every file with 0644 whatever mode was asked. The umask still applies.
  int fd = ::open(real(path).c_str(), file->flags, settings.fat ? 0644 : mode);
  if (fd < 0) return -errno;
  file->fh = static_cast<uint64_t>(fd);
  return 0;
}

int read_file(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  // pread at FUSE's offset, so concurrent reads on one descriptor never share a file position.
  ssize_t n = ::pread(static_cast<int>(file->fh), buffer, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

// The slow delay is uniform over 0 to 2N inclusive, mean N: with N=50, each write waits 0 to 100
// ms. The generator is thread_local and seeded by thread id, so threads need no lock and draw
// different sequences. A hold never stops a write at offset 0. Later pieces poll the hold file
// every 5 ms, and FILE.waiting is created once per held write and left in place.
void wait_for_turn(off_t offset) {
  if (settings.slow_write_ms > 0) {
    thread_local std::minstd_rand random(static_cast<unsigned>(gettid()));
    std::uniform_int_distribution<int> wait(0, 2 * settings.slow_write_ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(wait(random)));
  }
  if (settings.hold.empty() || offset == 0) return;
  bool marked = false;
  while (::access(settings.hold.c_str(), F_OK) == 0) {
    if (!marked) {
      ::close(::open((settings.hold + ".waiting").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
      marked = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int write_file(const char*, const char* data, size_t size, off_t offset, fuse_file_info* file) {
  // The wait comes before pwrite, so a held piece has written nothing yet, while the piece at
  // offset 0 is already on the backing file.
  wait_for_turn(offset);
  ssize_t n = ::pwrite(static_cast<int>(file->fh), data, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int space(const char* path, struct statvfs* info) {
  return result(::statvfs(real(path).c_str(), info));
}

// The descriptor is closed here, and 0 is returned whatever close reports.
int release_file(const char*, fuse_file_info* file) {
  ::close(static_cast<int>(file->fh));
  return 0;
}

int flush_file(const char*, int data_only, fuse_file_info* file) {
  const int fd = static_cast<int>(file->fh);
  // A nonzero data_only asks for fdatasync, which skips metadata that is not needed to read the
  // data back.
  return result(data_only ? ::fdatasync(fd) : ::fsync(fd));
}

int set_attribute(const char* path, const char* name, const char* value, size_t size, int flags) {
  // All four attribute callbacks answer ENOTSUP in FAT mode, which is how a file system without
  // extended attributes reports them.
  if (settings.fat) return -ENOTSUP;
  return result(::lsetxattr(real(path).c_str(), name, value, size, flags));
}

int get_attribute(const char* path, const char* name, char* value, size_t size) {
  if (settings.fat) return -ENOTSUP;
  ssize_t n = ::lgetxattr(real(path).c_str(), name, value, size);
  return n < 0 ? -errno : static_cast<int>(n);
}

int list_attributes(const char* path, char* list, size_t size) {
  if (settings.fat) return -ENOTSUP;
  ssize_t n = ::llistxattr(real(path).c_str(), list, size);
  return n < 0 ? -errno : static_cast<int>(n);
}

int remove_attribute(const char* path, const char* name) {
  if (settings.fat) return -ENOTSUP;
  return result(::lremovexattr(real(path).c_str(), name));
}

void* start(fuse_conn_info* connection, fuse_config* config) {
  // Writes come in pieces of 64 KiB, so that a held write has written some.
  connection->max_write = 65536;
  // use_ino passes the backing inode numbers through. The zero timeouts make the kernel ask again
  // on every lookup and attribute read, so changes made straight in the backing folder show at
  // once.
  config->use_ino = 1;
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  // The returned pointer becomes the connection's private data, which no callback reads.
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: fuse_test_fs BACKING MOUNTPOINT [--fat] [--slow-write-ms N] "
                 "[--hold FILE]\n");
    return 2;
  }
  settings.backing = argv[1];
  // Options start after BACKING and MOUNTPOINT. An option that needs a value but comes last is
  // reported as unknown. std::stoi throws on a value that is not a number, ending the program.
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--fat") {
      settings.fat = true;
    } else if (option == "--slow-write-ms" && i + 1 < argc) {
      settings.slow_write_ms = std::stoi(argv[++i]);
    } else if (option == "--hold" && i + 1 < argc) {
      settings.hold = argv[++i];
    } else {
      std::fprintf(stderr, "fuse_test_fs: unknown option %s\n", option.c_str());
      return 2;
    }
  }

  // Value-initialised, so every operation left unset is null, which libfuse treats as not
  // implemented.
  fuse_operations operations{};
  operations.getattr = get_attributes;
  operations.readdir = read_folder;
  operations.mkdir = make_folder;
  operations.unlink = remove_name;
  operations.rmdir = remove_folder;
  operations.rename = rename_file;
  operations.link = link_file;
  operations.chmod = change_mode;
  operations.chown = change_owner;
  operations.truncate = cut;
  operations.utimens = set_times;
  operations.open = open_file;
  operations.create = create_file;
  operations.read = read_file;
  operations.write = write_file;
  operations.statfs = space;
  operations.release = release_file;
  operations.fsync = flush_file;
  operations.setxattr = set_attribute;
  operations.getxattr = get_attribute;
  operations.listxattr = list_attributes;
  operations.removexattr = remove_attribute;
  operations.init = start;

  // Foreground; other users may reach it (the tests drop to "nobody").
  std::vector<char*> fuse_argv = {argv[0], argv[2], const_cast<char*>("-f"),
                                  const_cast<char*>("-o"),
                                  const_cast<char*>("allow_other,default_permissions")};
  // Only the mountpoint and the fixed options reach libfuse. With default_permissions the kernel
  // checks access against the modes reported above, so FAT mode's 0644 and 0755 take effect.
  return fuse_main(static_cast<int>(fuse_argv.size()), fuse_argv.data(), &operations, nullptr);
}
