#include "core/ops/fs/file_operations.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/ops/fs/fs_failures.h"
#include "core/paths/path_argument.h"

namespace tessery {

bool path_exists(const std::string& path, FileSystem& fs) {
  struct stat info {};
  return fs.stat(path, &info) == 0;
}

Result<std::string> read_whole_file(const std::string& path, FileSystem& fs) {
  int fd = fs.open(path, O_RDONLY, 0);
  if (fd < 0) return open_failure(path, -fd);
  std::string content;
  struct stat info {};
  if (fs.fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    content.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = fs.read(fd, buffer, sizeof buffer);
    if (n == -EINTR) continue;
    if (n < 0) {
      fs.close(fd);
      return make_error("failed to read file as text at path: " + display_path(path) +
                        " with error: " + os_error_text(static_cast<int>(-n)));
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
  if (r < 0) {
    return make_error("failed to create directory at path: " + display_path(path) +
                      " with error: " + os_error_text(-r));
  }
  return {};
}

Result<nlohmann::json> read_directory(const std::string& path, FileSystem& fs) {
  std::vector<FolderEntry> listed;
  if (int r = fs.list_folder(path, &listed); r < 0) {
    return make_error("failed to read directory at path: " + display_path(path) +
                      " with error: " + os_error_text(-r));
  }
  nlohmann::json entries = nlohmann::json::array();
  for (const FolderEntry& entry : listed) {
    FolderEntry::Kind kind = entry.kind;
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
