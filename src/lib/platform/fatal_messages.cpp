#include "platform/fatal_messages.h"

#include <glib.h>

#include <string>

#include "core/callback_boundary.h"

namespace tessery::platform {
namespace {

// The levels that GLib makes fatal for every domain; set once at start.
GLogLevelFlags always_fatal_levels = G_LOG_LEVEL_ERROR;

[[noreturn]] void end_with(const gchar* domain, const gchar* message) {
  std::string what = domain && *domain ? std::string(domain) + ": " : std::string();
  what += message ? message : "a fatal message";
  end_with_fatal_failure("the toolkit", what);
}

// The messages of g_log() and friends come here first; their flags still
// say whether the message is fatal.
void on_message(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  if (level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) end_with(domain, message);
  g_log_default_handler(domain, level, message, nullptr);
}

// Structured messages come here, with the fatal flag taken off; what is
// fatal is told by the level and the process-wide fatal levels.
GLogWriterOutput on_structured(GLogLevelFlags level, const GLogField* fields, gsize count,
                               gpointer) {
  if (level & (G_LOG_LEVEL_ERROR | always_fatal_levels)) {
    const gchar* domain = nullptr;
    const gchar* message = nullptr;
    for (gsize i = 0; i < count; ++i) {
      std::string key = fields[i].key;
      if (fields[i].length >= 0) continue;  // not a text
      if (key == "GLIB_DOMAIN") domain = static_cast<const gchar*>(fields[i].value);
      if (key == "MESSAGE") message = static_cast<const gchar*>(fields[i].value);
    }
    end_with(domain, message);
  }
  return g_log_writer_default(level, fields, count, nullptr);
}

}  // namespace

void end_on_fatal_messages() {
  // Reading the mask means setting it; it is put back at once.
  GLogLevelFlags mask = g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK));
  g_log_set_always_fatal(mask);
  always_fatal_levels = static_cast<GLogLevelFlags>((mask | G_LOG_LEVEL_ERROR) & G_LOG_LEVEL_MASK);
  g_log_set_default_handler(on_message, nullptr);
  g_log_set_writer_func(on_structured, nullptr, nullptr);
}

}  // namespace tessery::platform
