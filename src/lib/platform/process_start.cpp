#include "platform/process_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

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

}  // namespace

void prepare_process() { keep_from_starting_a_session_bus(); }

}  // namespace tessery::platform
