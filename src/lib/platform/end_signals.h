// The signals by which a desktop ends a program: SIGTERM (logout, a service
// manager's stop), SIGINT (Ctrl+C) and SIGHUP (the terminal closed).
//
// They are blocked in the process from its first moment and read from a
// signalfd(2). A blocked signal stays blocked in every thread made later and
// in every process started from here (the mask is inherited across fork and
// exec): so a signal sent to the whole process group (Ctrl+C, a closed
// terminal) reaches the engine's web and network processes blocked, and they
// live on until the host has had its page save and ended them itself.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>

namespace tessery::platform {

// How long the windows have to go after the first signal.
inline constexpr std::chrono::milliseconds kEndSignalBound{5000};

// Signals closer than this to the first one are the same request (a service
// manager sends SIGTERM and SIGHUP together; a burst of SIGTERMs); one that
// comes later ends the program at once.
inline constexpr std::chrono::milliseconds kSignalsTogether{1000};

// The three signals as a set.
sigset_t end_signal_set();

// Blocks the three signals in the calling thread and opens the descriptor
// they are read from; one that the process was started ignoring (nohup)
// stays ignored. Without a descriptor (none left) they are unblocked
// again and end the process as they would by default. REQUIRES: the main
// thread, before any other thread or process is started.
void hold_end_signals();

// While this lives, a signal ends the process at once with exit code 0 (a
// start that owns nothing: it waits for another run or shows a dialog).
// The signal is not read: one that comes as the watch ends stays for
// `take_end_signals`.
class EndSignalWatch {
 public:
  EndSignalWatch();
  ~EndSignalWatch();
  EndSignalWatch(const EndSignalWatch&) = delete;
  EndSignalWatch& operator=(const EndSignalWatch&) = delete;

 private:
  int stop_fd_ = -1;
  std::thread thread_;
};

// From now on the signals are taken on the main loop. The first asks every
// window to close as its close button does (`request_close`, which returns
// how many windows it asked); the program then ends with exit code 0 when
// the last window is gone, or after `bound` (a page that hangs or keeps its
// window open) once no page is working any more (see `after_pages_rest`), or
// at once when no window was there to ask.
// Further signals within `kSignalsTogether` of the first change nothing; a
// later one ends the program at once with 0. A signal that comes while a
// dialog is up (the missing runtime) only dismisses the dialog. REQUIRES:
// `hold_end_signals` was called; the main thread, before the loop runs.
void take_end_signals(std::function<std::size_t()> request_close,
                      std::chrono::milliseconds bound = kEndSignalBound);

}  // namespace tessery::platform
