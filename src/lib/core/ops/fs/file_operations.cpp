/*
 * Runs the file operations against the FileSystem interface, which reports failures as negated
 * errno values; each negative result is negated back into an errno and wrapped in the matching
 * failure text from fs_failures.h. read_whole_file closes its descriptor before every return,
 * successful or not.
 */
#include "core/ops/fs/file_operations.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/ops/fs/fs_failures.h"
#include "core/paths/path_argument.h"

namespace tessery {

Result<bool> path_exists(const std::string& path, FileSystem& fs) {
  struct stat info {};
  int r = fs.stat(path, &info);
  if (r == 0) return true;
  // lstat is tried only when the path is missing through links: it tells a dangling link (true)
  // from a missing name (false), and any other lstat failure falls through to the error with
  // lstat's errno.
  if (r == -ENOENT) {
    r = fs.lstat(path, &info);
    if (r == 0) return true;
    if (r == -ENOENT) return false;
  }
  return metadata_failure(path, -r);
}

Result<std::string> read_whole_file(const std::string& path, FileSystem& fs) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  // It has no effect on a regular file, the only kind read past fstat.
  int fd = fs.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) return open_failure(path, -fd);
  std::string content;
  struct stat info {};
  if (int r = fs.fstat(fd, &info); r < 0) {
    fs.close(fd);
    return read_failure(path, -r);
  }
  if (!S_ISREG(info.st_mode)) {
    fs.close(fd);
    return read_failure(path, S_ISDIR(info.st_mode) ? os_error_text(EISDIR) : "not a regular file");
  }
  // The size only reserves room, and the loop reads until end of file, so a file that grows or
  // shrinks during the read is taken as the reads find it.
  if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = fs.read(fd, buffer, sizeof buffer);
    if (n == -EINTR) continue;
    if (n < 0) {
      fs.close(fd);
      return read_failure(path, static_cast<int>(-n));
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  fs.close(fd);
  return content;
}

Result<void> make_directory(const std::string& path, Recursive recursive, mode_t mode,
                            FileSystem& fs) {
  int r = recursive == Recursive::Yes ? make_folders(path, mode, fs) : fs.mkdir(path, mode);
  if (r < 0) return create_directory_failure(path, -r);
  return {};
}

Result<nlohmann::json> read_directory(const std::string& path, FileSystem& fs) {
  std::vector<FolderEntry> listed;
  if (int r = fs.list_folder(path, &listed); r < 0) return read_directory_failure(path, -r);
  nlohmann::json entries = nlohmann::json::array();
  for (const FolderEntry& entry : listed) {
    FolderEntry::Kind kind = entry.kind;
    // Where the listing gives no kind, lstat names it without following links; if lstat fails, the
    // entry stays Unknown and all three flags are false.
    if (kind == FolderEntry::Kind::Unknown) {
      struct stat info {};
      if (fs.lstat(path + "/" + entry.name, &info) == 0) {
        kind = S_ISDIR(info.st_mode)   ? FolderEntry::Kind::Directory
               : S_ISREG(info.st_mode) ? FolderEntry::Kind::File
               : S_ISLNK(info.st_mode) ? FolderEntry::Kind::Symlink
                                       : FolderEntry::Kind::Other;
      }
    }
    entries.push_back({{"name", display_path(entry.name)},
                       {"isDirectory", kind == FolderEntry::Kind::Directory},
                       {"isFile", kind == FolderEntry::Kind::File},
                       {"isSymlink", kind == FolderEntry::Kind::Symlink}});
  }
  return entries;
}

}  // namespace tessery
