#include "platform/gtk_main_thread.h"

#include <glib.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessery::platform {

bool on_process_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

void GtkMainThread::post(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tessery::platform
