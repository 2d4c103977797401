#include "core/fs/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/paths/path_argument.h"

namespace tessery {
namespace {

Error open_failure(const std::string& path, int error_number) {
  return make_error("failed to open file at path: " + display_path(path) +
                    " with error: " + os_error_text(error_number));
}

Error write_failure(const std::string& path, const std::string& reason) {
  return make_error("failed to write bytes to file at path: " + display_path(path) +
                    " with error: " + reason);
}

std::string parent_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "a//b/./c/" as "a/b/c": mkdir of "x/." must be able to make "x" first.
std::string normalised(const std::string& path) {
  std::string out = !path.empty() && path[0] == '/' ? "/" : "";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (!out.empty() && out.back() != '/') out += '/';
      out += part;
    }
    start = end + 1;
  }
  return out.empty() ? "." : out;
}

// Writes every byte, retrying interrupted writes. Empty on success, else the
// reason.
std::string write_all(FileSystem& fs, int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = fs.write(fd, bytes.data() + done, bytes.size() - done);
    if (n == -EINTR) continue;
    if (n < 0) return os_error_text(static_cast<int>(-n));
    if (n == 0) return "failed to write whole buffer";
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<void> write_in_place(const std::string& path, std::string_view bytes,
                            const WriteFileOptions& options, FileSystem& fs) {
  int flags = O_WRONLY | (options.append ? O_APPEND : O_TRUNC);
  if (options.create_new) {
    flags |= O_CREAT | O_EXCL;
  } else if (options.create) {
    flags |= O_CREAT;
  }
  int fd = fs.open(path, flags, 0666);
  if (fd < 0) return open_failure(path, -fd);
  std::string failed = write_all(fs, fd, bytes);
  fs.close(fd);
  if (!failed.empty()) return write_failure(path, failed);
  return {};
}

std::string random_suffix() {
  unsigned char raw[6] = {};
  if (getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) {
    static std::atomic<unsigned> counter{0};
    unsigned v = counter++;
    std::memcpy(raw, &v, sizeof v);
  }
  char text[13];
  for (std::size_t i = 0; i < sizeof raw; ++i) std::snprintf(text + 2 * i, 3, "%02x", raw[i]);
  return text;
}

enum class Outcome { Done, NotStarted };

// The new content goes to a fresh file beside the target, reaches the disk,
// and only then takes the target's name; the rename is atomic, so a reader
// or a crash sees the old file or the new one, whole. `old` holds the
// replaced file's status, or nothing when the target does not exist yet.
// NotStarted: the fresh file could not be made (a folder that the user may
// write files in but not create them), and the caller writes in place.
Result<Outcome> replace_atomically(const std::string& path, const std::string& target,
                                   std::string_view bytes, const struct stat* old, FileSystem& fs) {
  const std::string folder = parent_of(target);
  const std::string temp = folder + "/." + base_name(target) + ".tmp-" + random_suffix();
  // Made with the old file's permission bits (or 0600 until they are set, so
  // no one else can open it meanwhile), which the umask may still narrow.
  const mode_t wanted = old ? (old->st_mode & 07777) : 0666;
  int fd = fs.open(temp, O_WRONLY | O_CREAT | O_EXCL, old ? (wanted & 0600) : wanted);
  if (fd < 0) return Outcome::NotStarted;
  if (old) {
    // Keeps the owner where the system lets us (as root); otherwise the new
    // file belongs to us, as any file we create does.
    if (old->st_uid != geteuid() || old->st_gid != getegid()) {
      fs.fchown(fd, old->st_uid, old->st_gid);
    }
    if (fs.fchmod(fd, wanted) < 0) {
      fs.close(fd);
      fs.unlink(temp);
      return Outcome::NotStarted;
    }
  }
  std::string failed = write_all(fs, fd, bytes);
  if (failed.empty()) {
    if (int r = fs.fsync(fd); r < 0) failed = os_error_text(-r);
  }
  if (int r = fs.close(fd); r < 0 && failed.empty()) failed = os_error_text(-r);
  if (failed.empty()) {
    if (int r = fs.rename(temp, target); r < 0) failed = os_error_text(-r);
  }
  if (!failed.empty()) {
    fs.unlink(temp);
    return write_failure(path, failed);
  }
  return Outcome::Done;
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
      return make_error("failed to read file as text at path: " + display_path(path) +
                        " with error: " + os_error_text(static_cast<int>(-n)));
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  fs.close(fd);
  return content;
}

namespace {

int make_all(const std::string& path, FileSystem& fs) {
  int r = fs.mkdir(path, 0777);
  if (r == 0) return 0;
  struct stat info {};
  if (r == -EEXIST) return fs.stat(path, &info) == 0 && S_ISDIR(info.st_mode) ? 0 : r;
  if (r != -ENOENT) return r;
  std::string parent = parent_of(path);
  if (parent == path || parent == "." || parent == "/") return r;
  if (int p = make_all(parent, fs); p < 0) return p;
  r = fs.mkdir(path, 0777);
  if (r == -EEXIST && fs.stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return 0;
  return r;
}

}  // namespace

Result<void> make_directory(const std::string& path, Recursive recursive, FileSystem& fs) {
  int r = recursive == Recursive::Yes ? make_all(normalised(path), fs) : fs.mkdir(path, 0777);
  if (r < 0) {
    return make_error("failed to create directory at path: " + display_path(path) +
                      " with error: " + os_error_text(-r));
  }
  return {};
}

Result<void> write_whole_file(const std::string& path, std::string_view bytes,
                              const WriteFileOptions& options, FileSystem& fs) {
  if (options.append) return write_in_place(path, bytes, options, fs);

  struct stat link_info {};
  const bool is_link = fs.lstat(path, &link_info) == 0 && S_ISLNK(link_info.st_mode);
  struct stat info {};
  const int found = fs.stat(path, &info);
  Result<Outcome> outcome = Outcome::NotStarted;
  if (found == 0) {
    if (options.create_new) return open_failure(path, EEXIST);
    if (!S_ISREG(info.st_mode)) return write_in_place(path, bytes, options, fs);
    // Through a link the file it points to is replaced, and the link stays.
    std::string target = path;
    if (is_link && fs.realpath(path, &target) < 0) return write_in_place(path, bytes, options, fs);
    outcome = replace_atomically(path, target, bytes, &info, fs);
  } else if (found == -ENOENT && options.create && !options.create_new && !is_link) {
    outcome = replace_atomically(path, path, bytes, nullptr, fs);
  }
  if (!outcome) return outcome.error();
  if (outcome.value() == Outcome::Done) return {};
  return write_in_place(path, bytes, options, fs);
}

Result<nlohmann::json> read_directory(const std::string& path) {
  struct CloseDir {
    void operator()(DIR* d) const { closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> dir(opendir(path.c_str()));
  if (!dir) {
    return make_error("failed to read directory at path: " + display_path(path) +
                      " with error: " + os_error_text(errno));
  }
  nlohmann::json entries = nlohmann::json::array();
  while (dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (lstat((path + "/" + name).c_str(), &info) == 0) {
        type = S_ISDIR(info.st_mode)   ? DT_DIR
               : S_ISREG(info.st_mode) ? DT_REG
               : S_ISLNK(info.st_mode) ? DT_LNK
                                       : DT_UNKNOWN;
      }
    }
    entries.push_back({{"name", display_path(name)},
                       {"isDirectory", type == DT_DIR},
                       {"isFile", type == DT_REG},
                       {"isSymlink", type == DT_LNK}});
  }
  return entries;
}

}  // namespace tessery
