// Ends the process as soon as a browser view has finished loading its first
// document, after printing "loaded" on standard output. With
// TESSERY_LOAD_PROBE_HOLD set, it only prints, and the process runs on until
// it is ended (for measuring what it holds). Installed from outside the
// program, as a signal emission hook: nothing in the host knows.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

inline gboolean tessery_on_load_changed(GSignalInvocationHint*, guint n, const GValue* values,
                                        gpointer) {
  if (n >= 2 && g_value_get_enum(&values[1]) == WEBKIT_LOAD_FINISHED) {
    std::fputs("loaded\n", stdout);
    std::fflush(stdout);
    if (!std::getenv("TESSERY_LOAD_PROBE_HOLD")) std::_Exit(0);
    return FALSE;  // once is enough
  }
  return TRUE;
}

inline void tessery_install_load_probe() {
  gpointer klass = g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
  guint signal = g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW);
  g_signal_add_emission_hook(signal, 0, tessery_on_load_changed, nullptr, nullptr);
  g_type_class_unref(klass);
}
