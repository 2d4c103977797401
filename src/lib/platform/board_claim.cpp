#include "platform/board_claim.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "core/instance/instance_lock.h"
#include "platform/app_folders.h"
#include "platform/app_window.h"

namespace tessery::platform {
namespace {

constexpr char kObjectPath[] = "/";
constexpr guint32 kNameFlagDoNotQueue = 4;
constexpr guint32 kNamePrimaryOwner = 1;
constexpr int kCallTimeoutMs = 5000;

std::optional<std::string> session_bus_address() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return std::string(address);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return std::nullopt;
  std::string socket = std::string(runtime) + "/bus";
  struct stat info {};
  if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  g_autofree gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  return "unix:path=" + std::string(escaped);
}

Result<GDBusConnection*> connect_session_bus() {
  std::optional<std::string> address = session_bus_address();
  if (!address) return make_error("there is no session bus");
  g_autoptr(GError) error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!connection) return make_error(error->message);
  return connection;
}

struct RaiseService {
  std::function<void(const std::string&)> raise;
};

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  if (g_strcmp0(method, "Raise") != 0) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", method);
    return;
  }
  const gchar* startup_id = nullptr;
  g_variant_get(parameters, "(&s)", &startup_id);
  static_cast<RaiseService*>(data)->raise(startup_id);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// The owner's side. The connection, the service and the name stay until the
// process ends; a failure leaves the board to the lock alone.
void serve_raise_requests(const std::string& bus_name,
                          std::function<void(const std::string&)> raise) {
  Result<GDBusConnection*> connected = connect_session_bus();
  if (!connected) return;
  g_autoptr(GDBusConnection) connection = *connected;
  std::string xml = "<node><interface name='" + bus_name +
                    "'><method name='Raise'><arg type='s' name='startup_id' direction='in'/>"
                    "</method></interface></node>";
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(xml.c_str(), &error);
  if (!node) return;
  static const GDBusInterfaceVTable vtable = {on_method_call, nullptr, nullptr, {}};
  // Calls are dispatched on the default main context, which the event loop
  // runs, so none is answered before the windows exist.
  auto service = std::make_unique<RaiseService>(RaiseService{std::move(raise)});
  if (!g_dbus_connection_register_object(connection, kObjectPath, node->interfaces[0], &vtable,
                                         service.get(), nullptr, &error)) {
    return;
  }
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", bus_name.c_str(), kNameFlagDoNotQueue),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  guint32 outcome = 0;
  if (reply) g_variant_get(reply, "(u)", &outcome);
  if (outcome != kNamePrimaryOwner) {
    std::fprintf(stderr, "cannot take the bus name %s: a later start cannot raise this window\n",
                 bus_name.c_str());
    return;
  }
  // The connection, the object and its service stay until the process ends.
  g_steal_pointer(&connection);
  service.release();
}

Result<void> request_raise(const std::string& bus_name, const std::string& startup_id) {
  Result<GDBusConnection*> connection = connect_session_bus();
  if (!connection) return connection.error();
  g_autoptr(GDBusConnection) owned = *connection;
  // The owner takes its name right after its lock, so a start that lost
  // the race for the lock may ask a moment too early.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        owned, bus_name.c_str(), kObjectPath, bus_name.c_str(), "Raise",
        g_variant_new("(s)", startup_id.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        kCallTimeoutMs, nullptr, &error);
    if (reply) return {};
    bool not_there_yet = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    if (!not_there_yet || std::chrono::steady_clock::now() >= deadline) {
      return make_error(error->message);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

BoardClaim claim_board(const std::string& identifier,
                       std::function<void(const std::string&)> raise) {
  std::optional<std::string> folder = app_local_data_folder(identifier);
  if (!folder) return BoardClaim::kOwned;
  Result<InstanceLock> lock = InstanceLock::take(*folder);
  if (!lock) {
    std::fprintf(stderr, "cannot keep this board to one window: %s\n",
                 lock.error().message.c_str());
    return BoardClaim::kOwned;
  }
  std::string bus_name = instance_bus_name(identifier, lock->folder());
  if (lock->outcome() == InstanceLock::Outcome::kHeld) {
    lock->keep_until_exit();
    serve_raise_requests(bus_name, std::move(raise));
    return BoardClaim::kOwned;
  }
  const char* startup_id = std::getenv("DESKTOP_STARTUP_ID");
  Result<void> raised = request_raise(bus_name, startup_id ? startup_id : "");
  if (raised) {
    std::fprintf(stderr,
                 "Tessery already runs on the board in %s: its window is brought to the front\n",
                 lock->folder().c_str());
  } else {
    std::fprintf(stderr,
                 "Tessery already runs on the board in %s (its window cannot be raised: %s)\n",
                 lock->folder().c_str(), raised.error().message.c_str());
  }
  std::fflush(stderr);
  return BoardClaim::kOwnedElsewhere;
}

void raise_windows(const WindowRegistry& windows, const std::string& startup_id) {
  for (const std::string& label : windows.labels()) {
    auto window = std::dynamic_pointer_cast<GtkHostWindow>(windows.find(label));
    if (!window || window->is_destroyed()) continue;
    GtkWindow* gtk_window = window->gtk_window();
    // Ends the desktop's start-up notice of the second start.
    if (!startup_id.empty()) gtk_window_set_startup_id(gtk_window, startup_id.c_str());
    guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
    // The request comes from another program, so this run has no recent
    // user event whose time would let it take the focus; the server's
    // present time does.
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(gtk_window));
    if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) time = gdk_x11_get_server_time(gdk_window);
#endif
    gtk_window_present_with_time(gtk_window, time);
  }
}

}  // namespace tessery::platform
