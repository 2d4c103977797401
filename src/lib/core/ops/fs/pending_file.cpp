#include "core/ops/fs/pending_file.h"

#include <fcntl.h>
#include <linux/fs.h>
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

// "<pid>-<12 hex>" of a process that has ended, or "<12 hex>", which names
// no process.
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

// A folder that lets names be added but none removed or replaced (chattr
// +a), or none changed at all (+i).
bool keeps_names(const std::string& folder, FileSystem& fs) {
  unsigned flags = 0;
  return fs.get_flags(folder, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// Refusals of a link on file systems without hard links (FAT, many FUSE
// file systems) or without more links for this file.
bool link_refused(int r) { return r == -EPERM || r == -EOPNOTSUPP || r == -ENOSYS || r == -EMLINK; }

}  // namespace

std::optional<PendingFile> PendingFile::make(const std::string& folder, const std::string& name,
                                             mode_t mode, Replace replace, FileSystem& fs,
                                             Naming naming) {
  const bool kept = keeps_names(folder, fs);
  // A rename over the old name would be refused, after a temporary name
  // had been given for good.
  if (kept && replace == Replace::Yes) return std::nullopt;
  remove_leftovers(folder, name, fs);
  if (naming == Naming::UnnamedFirst) {
    int fd = fs.open_unnamed(folder, mode);
    if (fd >= 0) return PendingFile(fs, folder, name, fd, {}, kept);
  }
  if (kept) return std::nullopt;
  std::string temp = temp_name(folder, name);
  int fd = fs.open(temp, O_RDWR | O_CREAT | O_EXCL, mode);
  if (fd < 0) return std::nullopt;
  return PendingFile(fs, folder, name, fd, std::move(temp));
}

PendingFile::PendingFile(FileSystem& fs, std::string folder, std::string name, int fd,
                         std::string temp, bool kept_names)
    : fs_(&fs),
      folder_(std::move(folder)),
      name_(std::move(name)),
      fd_(fd),
      temp_(std::move(temp)),
      kept_names_(kept_names) {}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : fs_(other.fs_),
      folder_(std::move(other.folder_)),
      name_(std::move(other.name_)),
      fd_(other.fd_),
      temp_(std::move(other.temp_)),
      kept_names_(other.kept_names_),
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
    // A link cannot replace a name: the file gets a name of its own first,
    // which a folder that keeps its names would keep.
    if (kept_names_) return -EPERM;
    std::string temp = temp_name(folder_, name_);
    if (int r = fs_->link_open_file(fd_, temp); r < 0) return r;
    temp_ = std::move(temp);
  }
  int r =
      replace == Replace::Yes ? fs_->rename(temp_, target) : fs_->rename_noreplace(temp_, target);
  if (r == -EINVAL && replace == Replace::No) r = link_then_drop_temp(target);
  named_ = r == 0;
  return r;
}

// Where the file system cannot rename without replacing.
int PendingFile::link_then_drop_temp(const std::string& target) {
  int r = fs_->link(temp_, target);
  if (link_refused(r)) {
    // No links either: the name is taken by a rename once it is found
    // free. Another process that creates it in the short time between
    // would see its file replaced by a whole one.
    struct stat info {};
    r = fs_->lstat(target, &info);
    if (r == 0) return -EEXIST;
    if (r != -ENOENT) return r;
    return fs_->rename(temp_, target);
  }
  if (r < 0) return r;
  // A temporary name that cannot be removed stays as a leftover, which a
  // later write removes.
  fs_->unlink(temp_);
  return 0;
}

}  // namespace tessery
