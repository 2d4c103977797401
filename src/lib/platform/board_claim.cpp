#include "platform/board_claim.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/instance/instance_lock.h"
#include "platform/app_folders.h"
#include "platform/app_window.h"

namespace tessery::platform {
namespace {

constexpr char kObjectPath[] = "/";
constexpr guint32 kNameFlagDoNotQueue = 4;
constexpr guint32 kNamePrimaryOwner = 1;
constexpr guint32 kNameExists = 3;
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

enum class BusName { Owned, OwnedElsewhere, NotTaken };

// The owner's side. The connection, the service and the name stay until the
// process ends; without them the board is left to the locks alone.
BusName serve_raise_requests(const std::string& bus_name,
                             std::function<void(const std::string&)> raise) {
  Result<GDBusConnection*> connected = connect_session_bus();
  if (!connected) return BusName::NotTaken;
  g_autoptr(GDBusConnection) connection = *connected;
  std::string xml = "<node><interface name='" + bus_name +
                    "'><method name='Raise'><arg type='s' name='startup_id' direction='in'/>"
                    "</method></interface></node>";
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(xml.c_str(), &error);
  if (!node) return BusName::NotTaken;
  static const GDBusInterfaceVTable vtable = {on_method_call, nullptr, nullptr, {}};
  // Calls are dispatched on the default main context, which the event loop
  // runs, so none is answered before the windows exist.
  auto service = std::make_unique<RaiseService>(RaiseService{std::move(raise)});
  if (!g_dbus_connection_register_object(connection, kObjectPath, node->interfaces[0], &vtable,
                                         service.get(), nullptr, &error)) {
    return BusName::NotTaken;
  }
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", bus_name.c_str(), kNameFlagDoNotQueue),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  guint32 outcome = 0;
  if (reply) g_variant_get(reply, "(u)", &outcome);
  if (outcome == kNameExists) return BusName::OwnedElsewhere;
  if (outcome != kNamePrimaryOwner) {
    std::fprintf(stderr, "cannot take the bus name %s: a later start cannot raise this window\n",
                 bus_name.c_str());
    return BusName::NotTaken;
  }
  // The connection, the object and its service stay until the process ends.
  g_steal_pointer(&connection);
  service.release();
  return BusName::Owned;
}

enum class Raised { Yes, NoAnswer, Unreachable };

Raised request_raise(const std::string& bus_name, const std::string& startup_id,
                     std::string& reason) {
  Result<GDBusConnection*> connection = connect_session_bus();
  if (!connection) {
    reason = connection.error().message;
    return Raised::Unreachable;
  }
  g_autoptr(GDBusConnection) owned = *connection;
  // The owner takes its name right after its locks, so a start that lost
  // the race for a lock may ask a moment too early.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        owned, bus_name.c_str(), kObjectPath, bus_name.c_str(), "Raise",
        g_variant_new("(s)", startup_id.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        kCallTimeoutMs, nullptr, &error);
    if (reply) return Raised::Yes;
    reason = error->message;
    // The running program holds its name but does not answer: it hangs.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY)) {
      return Raised::NoAnswer;
    }
    bool not_there_yet = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    if (!not_there_yet || std::chrono::steady_clock::now() >= deadline) {
      return Raised::Unreachable;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Where the lock in the runtime folder lies: a folder of the identifier in
// $XDG_RUNTIME_DIR, which is the user's own and lies on a file system that
// takes locks.
std::optional<std::string> runtime_lock_folder(const std::string& identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return std::nullopt;
  return std::string(runtime) + "/" + identifier;
}

}  // namespace

BoardClaim claim_board(const std::string& identifier,
                       std::function<void(const std::string&)> raise) {
  std::optional<std::string> folder = app_local_data_folder(identifier);
  if (!folder) return BoardClaim::Owned;
  // Either lock alone keeps the board to one window; so does the bus name.
  std::vector<InstanceLock> locks;
  std::vector<std::string> failures;
  std::string board = *folder;
  auto keep = [&](Result<InstanceLock> lock) {
    if (!lock) return failures.push_back(lock.error().message);
    board = lock->folder();
    locks.push_back(std::move(*lock));
  };
  keep(InstanceLock::take(*folder));
  if (std::optional<std::string> runtime = runtime_lock_folder(identifier)) {
    keep(InstanceLock::take_for_board(*runtime, *folder));
  }
  bool elsewhere = std::any_of(locks.begin(), locks.end(), [](const InstanceLock& lock) {
    return lock.outcome() == InstanceLock::Outcome::HeldElsewhere;
  });
  std::string bus_name = instance_bus_name(identifier, board);
  if (!elsewhere) {
    BusName name = serve_raise_requests(bus_name, std::move(raise));
    if (name == BusName::OwnedElsewhere) {
      elsewhere = true;
    } else {
      for (InstanceLock& lock : locks) lock.keep_until_exit();
      if (locks.empty() && name == BusName::NotTaken) {
        std::fprintf(stderr, "cannot keep this board to one window: %s\n",
                     failures.empty() ? "no lock" : failures.front().c_str());
      }
      return BoardClaim::Owned;
    }
  }
  const char* startup_id = std::getenv("DESKTOP_STARTUP_ID");
  std::string reason;
  Raised raised = request_raise(bus_name, startup_id ? startup_id : "", reason);
  if (raised == Raised::Yes) {
    std::fprintf(stderr,
                 "Tessery already runs on the board in %s: its window is brought to the front\n",
                 board.c_str());
  } else {
    std::fprintf(stderr,
                 "Tessery already runs on the board in %s (its window cannot be raised: %s)\n",
                 board.c_str(), reason.c_str());
  }
  std::fflush(stderr);
  return raised == Raised::NoAnswer ? BoardClaim::OwnedElsewhereUnanswered
                                    : BoardClaim::OwnedElsewhere;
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
