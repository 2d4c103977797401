// The file-system calls the file operations make, behind an interface so
// that tests can inject faults (a write that fails half way, a full disk).
// Every call returns a value: 0 or a count on success, minus errno on failure.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tessery {

// One name in a folder, with the kind of file the listing gives for it.
// `Unknown` where the file system does not tell (an lstat does).
struct FolderEntry {
  enum class Kind { Unknown, Directory, File, Symlink, Other };
  std::string name;
  Kind kind = Kind::Unknown;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The process's real file system. Lives as long as the process.
  static FileSystem& real();

  virtual int open(const std::string& path, int flags, mode_t mode) = 0;
  virtual ssize_t write(int fd, const char* data, std::size_t size) = 0;
  // Writes at `offset` without moving the file's position.
  virtual ssize_t pwrite(int fd, const char* data, std::size_t size, off_t offset) = 0;
  virtual ssize_t read(int fd, char* data, std::size_t size) = 0;
  virtual int fsync(int fd) = 0;
  // Sets aside the disk space for the first `length` bytes of the file
  // without changing its length or content; -EOPNOTSUPP where the file
  // system cannot, -ENOSPC where the space is not there.
  virtual int reserve(int fd, off_t length) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual int fstat(int fd, struct stat* info) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fchown(int fd, uid_t uid, gid_t gid) = 0;
  virtual int close(int fd) = 0;
  virtual int stat(const std::string& path, struct stat* info) = 0;
  virtual int lstat(const std::string& path, struct stat* info) = 0;
  // 0 if this process may open the existing `path` for writing, or minus the
  // errno that such an open would fail with.
  virtual int check_writable(const std::string& path) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // Gives `from` the name `to` in one step, failing with -EEXIST if `to`
  // exists; -EINVAL where the file system cannot make that promise.
  virtual int rename_noreplace(const std::string& from, const std::string& to) = 0;
  // A second name for the file `from`; fails with -EEXIST if `to` exists.
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  virtual int mkdir(const std::string& path, mode_t mode) = 0;
  // A file without a name in `folder`, open for reading and writing
  // (O_TMPFILE), or minus
  // errno where the file system cannot make one.
  virtual int open_unnamed(const std::string& folder, mode_t mode) = 0;
  // Gives the open file `fd` the name `path`, which must not exist yet.
  virtual int link_open_file(int fd, const std::string& path) = 0;
  // The entries of a folder, without "." and "..", in the order the system
  // lists them, or minus errno.
  virtual int list_folder(const std::string& folder, std::vector<FolderEntry>* entries) = 0;
  // Flushes a folder's entries to the disk: the names made, changed or
  // removed in it survive a power cut once this returns 0.
  virtual int sync_folder(const std::string& folder) = 0;
  // Extended attributes (the POSIX ACL is "system.posix_acl_access"), of a
  // file by its path (following links) or of an open file. -ENOTSUP where
  // the file system keeps none; a listing then counts as empty.
  virtual int list_attributes(const std::string& path, std::vector<std::string>* names) = 0;
  virtual int get_attribute(const std::string& path, const std::string& name,
                            std::string* value) = 0;
  virtual int list_open_attributes(int fd, std::vector<std::string>* names) = 0;
  virtual int get_open_attribute(int fd, const std::string& name, std::string* value) = 0;
  virtual int set_open_attribute(int fd, const std::string& name, const std::string& value) = 0;
  virtual int remove_open_attribute(int fd, const std::string& name) = 0;
  // The inode flags that chattr shows (FS_IOC_GETFLAGS: FS_NODUMP_FL,
  // FS_APPEND_FL, ...), of a file or folder by its path (following links)
  // or of an open file. -ENOTTY or -EOPNOTSUPP where the file system keeps
  // none.
  virtual int get_flags(const std::string& path, unsigned* flags) = 0;
  virtual int get_open_flags(int fd, unsigned* flags) = 0;
  virtual int set_open_flags(int fd, unsigned flags) = 0;
  // Gives the first `length` bytes of the file blocks of their own where
  // they share them with another file (a reflinked copy), so that writing
  // over them takes no new space; -EOPNOTSUPP where the file system cannot.
  virtual int unshare(int fd, off_t length) = 0;
  // 1 where writing over the file's present content takes new disk space
  // (a file system that copies on write, or blocks shared with another
  // file), else 0.
  virtual int overwrite_needs_space(int fd) = 0;
  // Makes the whole content of `to` that of `from`, sharing its blocks
  // (FICLONE): no new space is taken. -EOPNOTSUPP, -EXDEV or -EINVAL where
  // the file systems cannot. REQUIRES: `from` is open for reading.
  virtual int clone_file(int from, int to) = 0;
  // The bytes that the file system of `fd` has free for this process.
  virtual int free_space(int fd, off_t* bytes) = 0;
  // The target stored in a symbolic link, or minus errno.
  virtual int readlink(const std::string& path, std::string* target) = 0;
  // The canonical absolute form of an existing path, or minus errno.
  virtual int realpath(const std::string& path, std::string* canonical) = 0;
};

// The system's message for an error number followed by " (os error N)".
std::string os_error_text(int error_number);

// `mkdir -p`: makes the folder at `path` and every missing folder above it,
// each with `mode` less the umask ("a//b/./c/" is "a/b/c"). 0 when `path` is
// a folder afterwards, whether made now or there before; otherwise minus the
// errno of the step that failed (EEXIST where a file that is no folder is in
// the way).
int make_folders(const std::string& path, mode_t mode, FileSystem& fs);

}  // namespace tessery
