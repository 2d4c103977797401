#include "platform/end_signals.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "core/callback_boundary.h"
#include "core/exit_status.h"
#include "platform/event_loop.h"
#include "platform/page_work.h"

namespace tessery::platform {
namespace {

struct Ending {
  std::function<std::size_t()> request_close;
  std::chrono::milliseconds bound;
  bool closing = false;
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

gboolean on_end_signal(gpointer data) {
  at_callback_boundary("a signal to end", [&] {
    auto* ending = static_cast<Ending*>(data);
    if (dismiss_dialogs()) return;
    if (ending->closing) return end_now();
    ending->closing = true;
    if (ending->request_close() == 0) return end_now();
    // A page still working on its save keeps the program past the bound.
    after_pages_rest(ending->bound, [] { end_now(); });
  });
  // The signal stays taken: a second one ends the program at once.
  return G_SOURCE_CONTINUE;
}

}  // namespace

void take_end_signals(std::function<std::size_t()> request_close, std::chrono::milliseconds bound) {
  // Lives as long as the process.
  auto* ending = new Ending{std::move(request_close), bound};
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_end_signal, ending);
}

}  // namespace tessery::platform
