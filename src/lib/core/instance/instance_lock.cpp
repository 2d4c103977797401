/*
 * Takes the per-board instance lock and builds the names derived from a board folder. Both take
 * and take_for_board check that their paths are absolute, make the folders they need and settle
 * the board folder's canonical path. They then pass a lock file path to lock_file, which opens the
 * file and tries a non-blocking exclusive flock. The returned InstanceLock owns the descriptor: a
 * move transfers it, and the destructor closes it, which releases the lock. board_folder_key
 * hashes a folder into 16 hex digits, which both the runtime lock file name and instance_bus_name
 * use to tell boards apart.
 */
#include "core/instance/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/fnv1a.h"
#include "core/os/file_system.h"

namespace tessery {
namespace {

// Builds messages such as "cannot open <path>: <system text>"; `code` is a positive errno value.
Error system_error(const std::string& what, const std::string& path, int code) {
  return make_error(what + " " + path + ": " + os_error_text(code));
}

// `mkdir -p`, the new folders with `mode` less the umask.
Result<void> make_board_folders(const std::string& folder, mode_t mode) {
  // make_folders reports failure as a negative errno, so it is negated back for the message.
  if (int r = make_folders(folder, mode, FileSystem::real()); r < 0) {
    return system_error("cannot make the folder", folder, -r);
  }
  return {};
}

}  // namespace

Result<InstanceLock> InstanceLock::take(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') {
    return make_error("the board folder is not an absolute path: " + folder);
  }
  // The folder is made before realpath, because realpath fails on a missing path.
  if (auto made = make_board_folders(folder, 0777); !made) return made.error();
  // With a null buffer, realpath allocates its result with malloc, hence the std::free below.
  // Resolving symbolic links makes every spelling of one folder lead to the same lock file.
  char* resolved = ::realpath(folder.c_str(), nullptr);
  if (!resolved) return system_error("cannot resolve", folder, errno);
  std::string canonical(resolved);
  std::free(resolved);
  std::string path = canonical + "/" + std::string(kInstanceLockName);
  return lock_file(path, std::move(canonical));
}

Result<InstanceLock> InstanceLock::take_for_board(const std::string& lock_folder,
                                                  const std::string& board_folder) {
  if (lock_folder.empty() || lock_folder[0] != '/' || board_folder.empty() ||
      board_folder[0] != '/') {
    return make_error("the lock folder or the board folder is not an absolute path");
  }
  // A board folder that does not resolve keeps its given spelling, so its key is still the same
  // for that spelling on every run.
  std::string canonical = board_folder;
  if (char* resolved = ::realpath(board_folder.c_str(), nullptr)) {
    canonical = resolved;
    std::free(resolved);
  }
  // Only the lock folder is made here, and with mode 0700 rather than 0777; the board folder is
  // left as it is.
  if (auto made = make_board_folders(lock_folder, 0700); !made) return made.error();
  // The name is "board-<16 hex digits>.lock", keyed by the canonical board path, so one lock
  // folder can hold the locks of many boards.
  std::string path = lock_folder + "/board-" + board_folder_key(canonical) + ".lock";
  return lock_file(path, std::move(canonical));
}

Result<InstanceLock> InstanceLock::lock_file(const std::string& path, std::string folder) {
  // O_NOFOLLOW refuses a lock file that is a symbolic link, and 0644 is the mode of a new file
  // before the umask.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd >= 0) {
    // Readable by all whatever the umask: a run of another user on the same
    // board (one started with sudo) must be able to test the lock.
    struct stat info {};
    // Only the file's owner may chmod it, so files of other users are left alone. The existing
    // permission bits are kept and the read bits are added.
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 0444) != 0444) {
      (void)::fchmod(fd, (info.st_mode & 07777) | 0444);
    }
  } else if (errno == EACCES || errno == EROFS || errno == EPERM) {
    // The file exists but cannot be opened for writing; a read-only descriptor is enough for
    // flock.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) return system_error("cannot open", path, errno);
  int locked;
  // A signal can interrupt flock before it decides, so EINTR retries; any other result ends the
  // loop.
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return InstanceLock(fd, Outcome::Held, std::move(folder));
  // errno is saved before close, which may overwrite it.
  int code = errno;
  ::close(fd);
  // EWOULDBLOCK means another open file holds the lock. That is a normal outcome rather than an
  // error, and the object then carries no descriptor.
  if (code == EWOULDBLOCK) return InstanceLock(-1, Outcome::HeldElsewhere, std::move(folder));
  return system_error("cannot lock", path, code);
}

// The moved-from object gets -1, so its destructor closes nothing.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      outcome_(other.outcome_),
      folder_(std::move(other.folder_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    // The lock this object held is released before it takes over the other's.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    outcome_ = other.outcome_;
    folder_ = std::move(other.folder_);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string board_folder_key(std::string_view folder) {
  // FNV-1a: the locks decide who owns the board; a clash of two hashes
  // would only keep two boards to one window between them.
  const std::uint64_t hash = fnv1a(folder);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  // Writes the hash high nibble first, always as 16 digits with leading zeros; a hash of 0x1f
  // gives "000000000000001f".
  for (int shift = 60; shift >= 0; shift -= 4) key += kHex[(hash >> shift) & 0xf];
  return key;
}

std::string instance_bus_name(std::string_view identifier, std::string_view folder) {
  std::string name;
  // element_start is true at the beginning and after each dot. Leading or repeated dots therefore
  // emit nothing, so "a..b" becomes "a.b" and ".a" becomes "a".
  bool element_start = true;
  for (char c : identifier) {
    if (c == '.') {
      // Empty elements are not allowed.
      if (!element_start) name += '.';
      element_start = true;
      continue;
    }
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    bool digit = c >= '0' && c <= '9';
    // A digit that starts an element gets an underscore first, so "org.1app" becomes "org._1app".
    if (element_start && digit) name += '_';
    name += (letter || digit) ? c : '_';
    element_start = false;
  }
  // A bus name has at most 255 characters; the suffix of 18 is what tells
  // boards apart.
  if (name.size() > 255 - 18) name.resize(255 - 18);
  while (!name.empty() && name.back() == '.') name.pop_back();
  // An identifier with nothing usable, such as "" or "...", falls back to this fixed name.
  if (name.empty()) name = "tessery";

  return name + ".b" + board_folder_key(folder);
}

}  // namespace tessery
