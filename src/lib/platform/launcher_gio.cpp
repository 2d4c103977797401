#include "platform/launcher_gio.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/gobject_ptr.h"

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
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string socket = std::string(runtime ? runtime : "") + "/bus";
    if (!runtime || access(socket.c_str(), F_OK) != 0) {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no session bus");
      return nullptr;
    }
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

class GioLauncher final : public Launcher {
 public:
  Result<void> open_uri(const std::string& uri) override {
    g_autoptr(GError) error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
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
