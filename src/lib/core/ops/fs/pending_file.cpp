#include "core/ops/fs/pending_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

namespace tessery {
namespace {

// No write takes this long, so a file unchanged for longer is not being
// written; it also keeps the removal away from files a clock step made new.
constexpr std::time_t kLeftoverAge = 60 * 60;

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

std::string temp_prefix(const std::string& name) { return "." + name + ".tmp-"; }

// The name carries the process's number, so that a later run can tell the
// leftovers of a killed process from the files of a write still going on.
std::string temp_name(const std::string& folder, const std::string& name) {
  return folder + "/" + temp_prefix(name) + std::to_string(getpid()) + "-" + random_suffix();
}

bool is_hex12(std::string_view text) {
  return text.size() == 12 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// "<pid>-<12 hex>" of a process that has ended, or "<12 hex>" of an earlier
// version, which named no process.
bool writer_is_gone(std::string_view suffix) {
  if (is_hex12(suffix)) return true;
  std::size_t dash = suffix.find('-');
  if (dash == std::string_view::npos || !is_hex12(suffix.substr(dash + 1))) return false;
  std::string_view digits = suffix.substr(0, dash);
  if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
  if (pid == getpid()) return false;
  // EPERM: the process lives, under another user.
  return ::kill(pid, 0) < 0 && errno == ESRCH;
}

bool is_leftover(const std::string& name, const std::string& entry, const struct stat& info,
                 std::time_t now) {
  const std::string prefix = temp_prefix(name);
  return entry.size() > prefix.size() && entry.compare(0, prefix.size(), prefix) == 0 &&
         S_ISREG(info.st_mode) && info.st_uid == geteuid() && now - info.st_mtime >= kLeftoverAge &&
         writer_is_gone(std::string_view(entry).substr(prefix.size()));
}

// Leftovers appear only when a process dies inside a write, so looking once
// per target and process finds all that a later write could meet.
void remove_leftovers(const std::string& folder, const std::string& name, FileSystem& fs) {
  // Never destroyed: a worker may still be writing while the process exits.
  static auto* mutex = new std::mutex();
  static auto* looked = new std::set<std::string>();
  {
    std::lock_guard lock(*mutex);
    if (!looked->insert(folder + "/" + name).second) return;
  }
  std::vector<FolderEntry> entries;
  if (fs.list_folder(folder, &entries) < 0) return;
  const std::string prefix = temp_prefix(name);
  const std::time_t now = std::time(nullptr);
  for (const FolderEntry& entry : entries) {
    if (entry.name.rfind(prefix, 0) != 0) continue;
    const std::string path = folder + "/" + entry.name;
    struct stat info {};
    if (fs.lstat(path, &info) == 0 && is_leftover(name, entry.name, info, now)) fs.unlink(path);
  }
}

}  // namespace

std::optional<PendingFile> PendingFile::make(const std::string& folder, const std::string& name,
                                             mode_t mode, FileSystem& fs) {
  remove_leftovers(folder, name, fs);
  int fd = fs.open_unnamed(folder, mode);
  if (fd >= 0) return PendingFile(fs, folder, name, fd, {});
  std::string temp = temp_name(folder, name);
  fd = fs.open(temp, O_WRONLY | O_CREAT | O_EXCL, mode);
  if (fd < 0) return std::nullopt;
  return PendingFile(fs, folder, name, fd, std::move(temp));
}

PendingFile::PendingFile(FileSystem& fs, std::string folder, std::string name, int fd,
                         std::string temp)
    : fs_(&fs),
      folder_(std::move(folder)),
      name_(std::move(name)),
      fd_(fd),
      temp_(std::move(temp)) {}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : fs_(other.fs_),
      folder_(std::move(other.folder_)),
      name_(std::move(other.name_)),
      fd_(other.fd_),
      temp_(std::move(other.temp_)),
      named_(other.named_) {
  other.fd_ = -1;
  other.temp_.clear();
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) fs_->close(fd_);
  if (!temp_.empty() && !named_) fs_->unlink(temp_);
}

int PendingFile::take_name(const std::string& target, Replace replace) {
  if (temp_.empty()) {
    if (replace == Replace::No) {
      const int r = fs_->link_open_file(fd_, target);
      named_ = r == 0;
      return r;
    }
    // A link cannot replace a name: the file gets a name of its own first.
    std::string temp = temp_name(folder_, name_);
    if (int r = fs_->link_open_file(fd_, temp); r < 0) return r;
    temp_ = std::move(temp);
  }
  if (replace == Replace::Yes) {
    const int r = fs_->rename(temp_, target);
    named_ = r == 0;
    return r;
  }
  if (int r = fs_->link(temp_, target); r < 0) return r;
  // A temporary name that cannot be removed stays as a leftover, which a
  // later write removes.
  fs_->unlink(temp_);
  named_ = true;
  return 0;
}

}  // namespace tessery
