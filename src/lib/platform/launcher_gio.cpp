#include "platform/launcher_gio.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/end_signals.h"
#include "platform/gobject_ptr.h"
#include "platform/session_bus.h"

namespace tessery::platform {
namespace {

constexpr int kBusTimeoutMs = 5000;

// GIO's message with the system error number it stands for where there is
// one, else GIO's own code.
Error gio_failure(const GError* error) {
  int code = error ? error->code : EIO;
  if (error && error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_NOT_FOUND:
        code = ENOENT;
        break;
      case G_IO_ERROR_PERMISSION_DENIED:
        code = EACCES;
        break;
      case G_IO_ERROR_NOT_SUPPORTED:
        code = EOPNOTSUPP;
        break;
      case G_IO_ERROR_TIMED_OUT:
        code = ETIMEDOUT;
        break;
      default:
        break;
    }
  }
  std::string message = error ? error->message : "unknown failure";
  return make_error(message + " (os error " + std::to_string(code) + ")");
}

// The session bus, but only when there is one to reach: with no address and
// no bus socket, asking GLib would start an X11 autolaunch.
GDBusConnection* session_bus(GError** error) {
  if (!session_bus_address()) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no session bus");
    return nullptr;
  }
  return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error);
}

Result<void> call_file_manager(const char* method, const std::vector<std::string>& uris) {
  g_autoptr(GError) error = nullptr;
  auto bus = GObjectPtr<GDBusConnection>::adopt(session_bus(&error));
  if (!bus) return gio_failure(error);
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& uri : uris) g_variant_builder_add(&list, "s", uri.c_str());
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", method, g_variant_new("(ass)", &list, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, &error);
  if (!reply) return gio_failure(error);
  return {};
}

// In the started program, before it runs: the signals that this process
// keeps blocked are the handler's own again.
void unblock_end_signals(gpointer) {
  sigset_t set = end_signal_set();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// GIO's choice of the default handler, launched so that the handler gets
// the signals that end a program as it would from the desktop.
bool launch_default_for_uri(const std::string& uri, GError** error) {
  g_autofree gchar* scheme = g_uri_parse_scheme(uri.c_str());
  auto app = GObjectPtr<GAppInfo>::adopt(
      scheme && *scheme ? g_app_info_get_default_for_uri_scheme(scheme) : nullptr);
  if (!app) {
    auto file = GObjectPtr<GFile>::adopt(g_file_new_for_uri(uri.c_str()));
    app = GObjectPtr<GAppInfo>::adopt(g_file_query_default_handler(file.get(), nullptr, error));
    if (!app) return false;
  }
  if (!G_IS_DESKTOP_APP_INFO(app.get())) {
    g_clear_error(error);
    return g_app_info_launch_default_for_uri(uri.c_str(), nullptr, error);
  }
  GList uris{const_cast<gchar*>(uri.c_str()), nullptr, nullptr};
  auto context = GObjectPtr<GAppLaunchContext>::adopt(g_app_launch_context_new());
  for (const std::string& name : variables_set_for_no_session_bus()) {
    g_app_launch_context_unsetenv(context.get(), name.c_str());
  }
  return g_desktop_app_info_launch_uris_as_manager(
      G_DESKTOP_APP_INFO(app.get()), &uris, context.get(), G_SPAWN_SEARCH_PATH, unblock_end_signals,
      nullptr, nullptr, nullptr, error);
}

class GioLauncher final : public Launcher {
 public:
  Result<void> open_uri(const std::string& uri) override {
    g_autoptr(GError) error = nullptr;
    if (launch_default_for_uri(uri, &error)) return {};
    return gio_failure(error);
  }

  Result<void> show_folder(const std::string& folder) override {
    return call_file_manager("ShowFolders", {file_uri(folder)});
  }

  Result<void> show_items(const std::string& /*folder*/,
                          const std::vector<std::string>& paths) override {
    std::vector<std::string> uris;
    for (const auto& path : paths) uris.push_back(file_uri(path));
    return call_file_manager("ShowItems", uris);
  }
};

}  // namespace

std::shared_ptr<Launcher> make_gio_launcher() { return std::make_shared<GioLauncher>(); }

}  // namespace tessery::platform
