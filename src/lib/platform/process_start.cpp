#include "platform/process_start.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>

#include "platform/end_signals.h"
#include "platform/session_bus.h"

namespace tessery::platform {
namespace {

void open_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is taken: this one, as the ones below it are
    // open by now.
    int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void prepare_first_of_all(int, char**, char**) {
  open_closed_standard_streams();
  std::signal(SIGPIPE, SIG_IGN);
  hold_end_signals();
}

// An executable's pre-initialisation functions run before the libraries'
// own initialisation, and the engine's library starts a thread there (which
// takes its signal mask from the main thread as it is then): so this is the
// one place early enough.
[[gnu::section(".preinit_array"),
  gnu::used]] void (*const kFirstOfAll)(int, char**, char**) = prepare_first_of_all;

// Below these the web engine aborts the process without a word: it opens a
// few dozen descriptors (sockets to its processes, the display, files), and
// reserves some GiB of address space for its JavaScript engine at start.
constexpr rlim_t kFilesNeeded = 64;
constexpr rlim_t kAddressSpaceNeeded = rlim_t{8} << 30;

// The soft limit of `resource` raised towards `wanted` as far as the hard
// limit allows; what it is then.
rlim_t raise_soft_limit(int resource, rlim_t wanted) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0) return RLIM_INFINITY;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return limit.rlim_cur;
  rlim_t raised = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(limit.rlim_max, wanted);
  if (raised > limit.rlim_cur) {
    rlimit higher{raised, limit.rlim_max};
    if (::setrlimit(resource, &higher) == 0) return raised;
  }
  return limit.rlim_cur;
}

Result<void> check_resource_limits() {
  // Raised to the usual soft limit at most, which every program started
  // from here (they inherit it) can live with.
  rlim_t files = raise_soft_limit(RLIMIT_NOFILE, 1024);
  if (files < kFilesNeeded) {
    return make_error("Tessery cannot start: it may have only " + std::to_string(files) +
                      " files open (ulimit -n), and it needs at least " +
                      std::to_string(kFilesNeeded));
  }
  rlim_t space = raise_soft_limit(RLIMIT_AS, RLIM_INFINITY);
  if (space < kAddressSpaceNeeded) {
    return make_error("Tessery cannot start: its address space is limited to " +
                      std::to_string(space >> 20) +
                      " MiB (ulimit -v), and its web engine needs at least " +
                      std::to_string(kAddressSpaceNeeded >> 30) + " GiB");
  }
  return {};
}

}  // namespace

Result<void> prepare_process() {
  keep_from_starting_a_session_bus();
  return check_resource_limits();
}

}  // namespace tessery::platform
