/*
 * Keeps one exit code and an ended flag, so that an end asked for before the loop starts makes
 * `run_event_loop` return that code without running the loop.
 */
#include "platform/event_loop.h"

#include <gtk/gtk.h>

#include "core/exit_status.h"

namespace tessery::platform {
namespace {
int g_exit_code = kExitDone;
bool g_ended = false;
}  // namespace

int run_event_loop() {
  if (!g_ended) gtk_main();
  return g_exit_code;
}

void end_event_loop(int exit_code) {
  if (g_ended) return;
  g_ended = true;
  g_exit_code = exit_code;
  if (gtk_main_level() > 0) gtk_main_quit();
}

}  // namespace tessery::platform
