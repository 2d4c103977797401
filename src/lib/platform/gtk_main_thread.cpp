/*
 * Posts work to the default GLib main context: each task is boxed on the heap, run once inside the
 * callback boundary, and then deleted by the idle source's destroy notify.
 */
#include "platform/gtk_main_thread.h"

#include <glib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/callback_boundary.h"

namespace tessery::platform {

// On Linux the first thread's id equals the process id.
bool on_process_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

void GtkMainThread::post(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        at_callback_boundary("a task on the main thread",
                             *static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tessery::platform
