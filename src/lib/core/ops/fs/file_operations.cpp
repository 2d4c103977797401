#include "core/ops/fs/file_operations.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "core/paths/path_argument.h"
#include "core/paths/path_components.h"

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
  for (std::string_view part : split_path(path)) {
    if (!part.empty() && part != ".") {
      if (!out.empty() && out.back() != '/') out += '/';
      out += part;
    }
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
  int fd = fs.open(path, flags, options.mode);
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

// ".<name>.tmp-": what every new file beside `name` begins with.
std::string temp_prefix(const std::string& name) { return "." + name + ".tmp-"; }

// The name carries the process's number, so that a later run can tell the
// leftovers of a killed process from the files of a write still going on.
std::string temp_name(const std::string& folder, const std::string& name) {
  return folder + "/" + temp_prefix(name) + std::to_string(getpid()) + "-" + random_suffix();
}

bool all_hex(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

// Whether a file beside the target is a leftover: "<pid>-<12 hex>" of a
// process that has ended, or "<12 hex>", the name earlier versions used.
bool is_leftover(std::string_view suffix) {
  if (suffix.size() == 12 && all_hex(suffix)) return true;
  std::size_t dash = suffix.find('-');
  if (dash == std::string_view::npos || dash == 0 || !all_hex(suffix.substr(dash + 1)) ||
      suffix.size() - dash - 1 != 12) {
    return false;
  }
  std::string_view digits = suffix.substr(0, dash);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      digits.size() > 9) {
    return false;
  }
  const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
  if (pid == getpid()) return false;
  return ::kill(pid, 0) < 0 && errno == ESRCH;
}

// Leftovers appear only when a process dies inside a replace, so looking once
// per target and process finds all that a later write could meet.
void remove_leftovers(const std::string& folder, const std::string& name, FileSystem& fs) {
  static std::mutex mutex;
  static std::set<std::string> looked;
  {
    std::lock_guard lock(mutex);
    if (!looked.insert(folder + "/" + name).second) return;
  }
  std::vector<FolderEntry> entries;
  if (fs.list_folder(folder, &entries) < 0) return;
  const std::string prefix = temp_prefix(name);
  for (const FolderEntry& entry : entries) {
    if (entry.name.rfind(prefix, 0) != 0) continue;
    if (is_leftover(std::string_view(entry.name).substr(prefix.size()))) {
      fs.unlink(folder + "/" + entry.name);
    }
  }
}

enum class Outcome { Done, NotStarted };

// The new content goes to a fresh file beside the target, reaches the disk,
// and only then takes the target's name; the rename is atomic, so a reader
// or a crash sees the old file or the new one, whole. The fresh file has no
// name until it is complete, where the file system allows, so that a killed
// process leaves nothing behind. `old` holds the replaced file's status, or
// nothing when the target does not exist yet. NotStarted: the fresh file
// could not be made as the target needs it (a folder that the user may write
// files in but not create them, an owner that cannot be kept), and the caller
// writes in place.
Result<Outcome> replace_atomically(const std::string& path, const std::string& target,
                                   std::string_view bytes, const struct stat* old,
                                   const WriteFileOptions& options, FileSystem& fs) {
  const std::string folder = parent_of(target);
  const std::string name = base_name(target);
  remove_leftovers(folder, name, fs);
  // A new target is made with the caller's mode, as an in-place create would
  // be; a replacing file starts as 0600, so no one else can open it before it
  // gets the old file's permissions.
  const mode_t initial = old ? 0600 : options.mode;
  std::string temp;
  int fd = fs.open_unnamed(folder, initial);
  if (fd < 0) {
    temp = temp_name(folder, name);
    fd = fs.open(temp, O_WRONLY | O_CREAT | O_EXCL, initial);
    if (fd < 0) return Outcome::NotStarted;
  }
  auto discard = [&] {
    fs.close(fd);
    if (!temp.empty()) fs.unlink(temp);
  };
  if (old) {
    // A file that would change hands is written in place instead; as root
    // the owner is kept.
    if ((old->st_uid != geteuid() || old->st_gid != getegid()) &&
        fs.fchown(fd, old->st_uid, old->st_gid) < 0) {
      discard();
      return Outcome::NotStarted;
    }
    if (fs.fchmod(fd, old->st_mode & 07777) < 0) {
      discard();
      return Outcome::NotStarted;
    }
  }
  std::string failed = write_all(fs, fd, bytes);
  if (failed.empty()) {
    if (int r = fs.fsync(fd); r < 0) failed = os_error_text(-r);
  }
  bool in_place = false;
  if (failed.empty() && temp.empty()) {
    // A new target takes its name at once; if a file appeared meanwhile,
    // it is replaced as an existing one would be.
    if (!old && fs.link_open_file(fd, target) == 0) {
      fs.close(fd);
      return Outcome::Done;
    }
    temp = temp_name(folder, name);
    if (fs.link_open_file(fd, temp) < 0) {
      // No way to name it here (no /proc, say): the content goes in place.
      temp.clear();
      in_place = true;
    }
  }
  if (int r = fs.close(fd); r < 0 && failed.empty()) failed = os_error_text(-r);
  if (in_place && failed.empty()) return Outcome::NotStarted;
  if (failed.empty()) {
    if (int r = fs.rename(temp, target); r < 0) failed = os_error_text(-r);
  }
  if (!failed.empty()) {
    if (!temp.empty()) fs.unlink(temp);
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

int make_all(const std::string& path, mode_t mode, FileSystem& fs) {
  int r = fs.mkdir(path, mode);
  if (r == 0) return 0;
  struct stat info {};
  if (r == -EEXIST) return fs.stat(path, &info) == 0 && S_ISDIR(info.st_mode) ? 0 : r;
  if (r != -ENOENT) return r;
  std::string parent = parent_of(path);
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
    // The replace must not let anyone change a file that they could not
    // write in place: the same test, with the same failure.
    if (int r = fs.check_writable(path); r < 0) return open_failure(path, -r);
    // A rename would part the other names of the file from the new content.
    if (info.st_nlink > 1) return write_in_place(path, bytes, options, fs);
    // Through a link the file it points to is replaced, and the link stays.
    std::string target = path;
    if (is_link && fs.realpath(path, &target) < 0) return write_in_place(path, bytes, options, fs);
    outcome = replace_atomically(path, target, bytes, &info, options, fs);
  } else if (found == -ENOENT && options.create && !options.create_new && !is_link) {
    outcome = replace_atomically(path, path, bytes, nullptr, options, fs);
  }
  if (!outcome) return outcome.error();
  if (outcome.value() == Outcome::Done) return {};
  return write_in_place(path, bytes, options, fs);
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
