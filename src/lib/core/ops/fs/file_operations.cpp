#include "core/ops/fs/file_operations.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/ops/fs/fs_failures.h"
#include "core/paths/path_argument.h"
#include "core/paths/path_components.h"

namespace tessery {
namespace {

// "a//b/./c/" as "a/b/c": mkdir of "x/." must be able to make "x" first.
std::string normalised(const std::string& path) {
  std::string out = !path.empty() && path[0] == '/' ? "/" : "";
  for (std::string_view part : split_path(path)) {
    if (!part.empty() && part != ".") {
      if (!out.empty() && out.back() != '/') out += '/';
      out += part;
    }
  }
  return out.empty() ? "." : out;
}

}  // namespace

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
      return read_failure(path, static_cast<int>(-n));
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  fs.close(fd);
  return content;
}

namespace {

int make_all(const std::string& path, mode_t mode, FileSystem& fs) {
  int r = fs.mkdir(path, mode);
  if (r == 0) return 0;
  struct stat info {};
  if (r == -EEXIST) return fs.stat(path, &info) == 0 && S_ISDIR(info.st_mode) ? 0 : r;
  if (r != -ENOENT) return r;
  std::string parent = folder_of(path);
  if (parent == path || parent == "." || parent == "/") return r;
  if (int p = make_all(parent, mode, fs); p < 0) return p;
  r = fs.mkdir(path, mode);
  if (r == -EEXIST && fs.stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return 0;
  return r;
}

}  // namespace

Result<void> make_directory(const std::string& path, Recursive recursive, mode_t mode,
                            FileSystem& fs) {
  int r = recursive == Recursive::Yes ? make_all(normalised(path), mode, fs) : fs.mkdir(path, mode);
  if (r < 0) return create_directory_failure(path, -r);
  return {};
}

Result<nlohmann::json> read_directory(const std::string& path, FileSystem& fs) {
  std::vector<FolderEntry> listed;
  if (int r = fs.list_folder(path, &listed); r < 0) return read_directory_failure(path, -r);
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
