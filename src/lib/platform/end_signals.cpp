#include "platform/end_signals.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/callback_boundary.h"
#include "core/exit_status.h"
#include "platform/event_loop.h"
#include "platform/page_work.h"

namespace tessery::platform {
namespace {

// The descriptor the blocked signals are read from; -1 when they are not
// blocked.
int g_signal_fd = -1;

struct Ending {
  std::function<std::size_t()> request_close;
  std::chrono::milliseconds bound;
  bool taken = false;
  std::chrono::steady_clock::time_point first_at;
};

// The end the close road would have reached: kExitDone. Outside the main
// loop (a dialog's own loop) nothing would return to the exit, so it is
// taken here.
void end_now() {
  end_event_loop(kExitDone);
  if (gtk_main_level() == 0) {
    std::fflush(stdout);
    std::exit(kExitDone);
  }
}

// A dialog runs a loop of its own, which ending the main loop does not end
// (the missing-runtime dialog comes before any window). The signal answers
// it as its close button would, and what follows the dialog decides the exit.
bool dismiss_dialogs() {
  bool dismissed = false;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    auto* widget = static_cast<GtkWidget*>(item->data);
    if (GTK_IS_DIALOG(widget) && gtk_widget_get_visible(widget)) {
      gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_DELETE_EVENT);
      dismissed = true;
    }
  }
  g_list_free(toplevels);
  return dismissed;
}

// The program ends `bound` after the first signal whatever its windows do,
// except that a page still working on its save keeps it past the bound.
void start_end_bound(const Ending& ending) {
  after_pages_rest(ending.bound, [] { end_now(); });
}

// Reads every signal that is waiting; true when there was one.
bool read_waiting_signals(int fd) {
  bool any = false;
  signalfd_siginfo info{};
  for (;;) {
    ssize_t got = ::read(fd, &info, sizeof info);
    if (got == static_cast<ssize_t>(sizeof info)) {
      any = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return any;
  }
}

void take_signal(Ending& ending) {
  auto now = std::chrono::steady_clock::now();
  bool first = !ending.taken;
  if (!first && now - ending.first_at < kSignalsTogether) return;
  if (first) {
    ending.taken = true;
    ending.first_at = now;
  }
  if (dismiss_dialogs()) return;
  if (!first) return end_now();
  if (ending.request_close() == 0) return end_now();
  start_end_bound(ending);
}

gboolean on_end_signals(gint fd, GIOCondition, gpointer data) {
  if (!read_waiting_signals(fd)) return G_SOURCE_CONTINUE;
  at_callback_boundary("a signal to end", [&] { take_signal(*static_cast<Ending*>(data)); });
  return G_SOURCE_CONTINUE;
}

gboolean on_end_signal(gpointer data) {
  at_callback_boundary("a signal to end", [&] { take_signal(*static_cast<Ending*>(data)); });
  return G_SOURCE_CONTINUE;
}

}  // namespace

sigset_t end_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
  return set;
}

void hold_end_signals() {
  if (g_signal_fd >= 0) return;
  // A signal that the program was started ignoring (SIGHUP under nohup,
  // SIGINT for a job a script started in the background) stays ignored: a
  // blocked signal would be kept for the descriptor even so.
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    sigaddset(&set, signal);
  }
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  g_signal_fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (g_signal_fd < 0) pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

EndSignalWatch::EndSignalWatch() {
  if (g_signal_fd < 0) return;
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (stop_fd_ < 0) return;
  thread_ = std::thread([signal_fd = g_signal_fd, stop_fd = stop_fd_] {
    pollfd watched[] = {{signal_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
    }
    if (watched[0].revents & POLLIN) {
      std::fflush(stdout);
      ::_exit(kExitDone);
    }
  });
}

EndSignalWatch::~EndSignalWatch() {
  if (stop_fd_ < 0) return;
  std::uint64_t one = 1;
  (void)!::write(stop_fd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  ::close(stop_fd_);
}

void take_end_signals(std::function<std::size_t()> request_close, std::chrono::milliseconds bound) {
  // Lives as long as the process.
  auto* ending = new Ending{std::move(request_close), bound, false, {}};
  if (g_signal_fd >= 0) {
    g_unix_fd_add(g_signal_fd, G_IO_IN, on_end_signals, ending);
    return;
  }
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    g_unix_signal_add(signal, on_end_signal, ending);
  }
}

}  // namespace tessery::platform
