// Which run of the program owns a board: one window per board folder.
//
// Two windows on one board file would both save it, and the last save would
// win. The run that owns the board holds an exclusive flock(2) on a file of
// its own in the board's folder, and on a second one in the user's runtime
// folder keyed by the board folder's real path, for as long as the process
// lives. The second holds where the board's folder takes no file of ours (a
// folder the user cannot write to, a read-only file system, a lock file that
// another user left). The kernel drops a lock however the process ends, so a
// killed run never leaves a stale lock behind. No other file of the folder is
// touched.
//
// The lock file is opened and locked with the system calls themselves, not
// through the `FileSystem` seam of the file operations: the seam has no lock
// call, what a lock must show (a second process refused, the kernel dropping
// the lock of a killed one) only the real kernel shows, and the tests take
// real locks in real folders, as root and as another user. The folders are
// made through the seam's shared `make_folders`.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace tessery {

// The lock file's name inside the board's folder.
inline constexpr std::string_view kInstanceLockName = ".tessery-instance.lock";

class InstanceLock {
 public:
  enum class Outcome { Held, HeldElsewhere };

  // Makes `folder` (with its parents, mode 0777 less the umask) when it is
  // missing, opens or creates the lock file in it (close-on-exec, so no
  // child process carries the lock; made readable by all, so that a run of
  // another user can test it) and tries the lock without waiting. An
  // existing lock file that cannot be opened for writing is opened for
  // reading, which flock(2) needs no more than. Fails when the folder or the
  // file cannot be made or opened, or the file system refuses the lock.
  static Result<InstanceLock> take(const std::string& folder);

  // The same lock for the board in `board_folder`, taken on a file named
  // after the folder's real path (the path as given while it does not
  // exist) in `lock_folder`, which is made (mode 0700) when it is missing.
  // REQUIRES: both paths absolute.
  static Result<InstanceLock> take_for_board(const std::string& lock_folder,
                                             const std::string& board_folder);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  // Gives the lock up (closes the file) unless `keep_until_exit` was called.
  ~InstanceLock();

  Outcome outcome() const { return outcome_; }
  // The board's folder with every symbolic link resolved: two spellings of
  // one folder are one board.
  const std::string& folder() const { return folder_; }

  // Leaves the descriptor open, and so the lock held, until the process ends.
  void keep_until_exit() { fd_ = -1; }

 private:
  InstanceLock(int fd, Outcome outcome, std::string folder)
      : fd_(fd), outcome_(outcome), folder_(std::move(folder)) {}
  // Opens the file at `path` and tries its lock; `folder` is the board's.
  static Result<InstanceLock> lock_file(const std::string& path, std::string folder);

  int fd_ = -1;
  Outcome outcome_ = Outcome::HeldElsewhere;
  std::string folder_;
};

// 16 hex digits of a hash of `folder`: the key of a board in names that must
// tell boards apart.
std::string board_folder_key(std::string_view folder);

// The D-Bus name that the run owning the board takes, and under which it
// takes requests to raise its window: the identifier, made a valid name
// (every character other than ASCII letters, digits and "_" becomes "_", an
// element that would start with a digit gets a leading "_"), then ".b" and
// `board_folder_key(folder)`. The result is also a valid interface name.
std::string instance_bus_name(std::string_view identifier, std::string_view folder);

}  // namespace tessery
