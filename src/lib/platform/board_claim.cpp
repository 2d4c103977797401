#include "platform/board_claim.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/instance/instance_lock.h"
#include "platform/app_folders.h"
#include "platform/app_window.h"
#include "platform/end_signals.h"
#include "platform/session_bus.h"

namespace tessery::platform {
namespace {

constexpr char kObjectPath[] = "/";
constexpr guint32 kNameFlagDoNotQueue = 4;
constexpr guint32 kNamePrimaryOwner = 1;
constexpr guint32 kNameExists = 3;
constexpr int kCallTimeoutMs = 5000;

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

// The error by which a run that is closing answers a raise request: it
// does not stay, so the one that asked is to wait for it to end.
constexpr char kClosingError[] = "tessery.Error.Closing";

struct RaiseService {
  std::function<bool(const std::string&)> raise;
  std::string bus_name;
};

// Until the event loop runs, the main thread answers nothing, and a start on
// a busy machine can take longer than a caller waits for an answer (which it
// would take for a hang). So while the run starts, raise requests are
// answered at once on the bus's own thread, and the raise itself waits on
// the main loop for the windows.
std::atomic<bool> g_answering_on_main_loop{false};

GDBusMessage* answer_while_starting(GDBusConnection* connection, GDBusMessage* message,
                                    gboolean incoming, gpointer data) {
  auto* service = static_cast<RaiseService*>(data);
  if (!incoming || g_answering_on_main_loop.load() ||
      g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
      g_strcmp0(g_dbus_message_get_member(message), "Raise") != 0 ||
      g_strcmp0(g_dbus_message_get_path(message), kObjectPath) != 0 ||
      g_strcmp0(g_dbus_message_get_interface(message), service->bus_name.c_str()) != 0) {
    return message;
  }
  GVariant* body = g_dbus_message_get_body(message);
  if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE("(s)"))) return message;
  const gchar* startup_id = nullptr;
  g_variant_get(body, "(&s)", &startup_id);
  auto* raise = new std::pair<RaiseService*, std::string>(service, startup_id);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer pending) -> gboolean {
        auto* request = static_cast<std::pair<RaiseService*, std::string>*>(pending);
        request->first->raise(request->second);
        return G_SOURCE_REMOVE;
      },
      raise,
      [](gpointer pending) {
        delete static_cast<std::pair<RaiseService*, std::string>*>(pending);
      });
  g_autoptr(GDBusMessage) reply = g_dbus_message_new_method_reply(message);
  g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                 nullptr);
  g_object_unref(message);
  return nullptr;
}

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  if (g_strcmp0(method, "Raise") != 0) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", method);
    return;
  }
  const gchar* startup_id = nullptr;
  g_variant_get(parameters, "(&s)", &startup_id);
  if (!static_cast<RaiseService*>(data)->raise(startup_id)) {
    g_dbus_method_invocation_return_dbus_error(invocation, kClosingError,
                                               "the running program is closing");
    return;
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

enum class BusName { Owned, OwnedElsewhere, NotTaken };

// The owner's side. The connection, the service and the name stay until the
// process ends; without them the board is left to the locks alone.
BusName serve_raise_requests(const std::string& bus_name,
                             const std::function<bool(const std::string&)>& raise) {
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
  // runs once the windows exist; until then `answer_while_starting` answers.
  auto service = std::make_unique<RaiseService>(RaiseService{raise, bus_name});
  guint object = g_dbus_connection_register_object(connection, kObjectPath, node->interfaces[0],
                                                   &vtable, service.get(), nullptr, &error);
  if (object == 0) return BusName::NotTaken;
  guint filter =
      g_dbus_connection_add_filter(connection, answer_while_starting, service.get(), nullptr);
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", bus_name.c_str(), kNameFlagDoNotQueue),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  guint32 outcome = 0;
  if (reply) g_variant_get(reply, "(u)", &outcome);
  if (outcome != kNamePrimaryOwner) {
    // Nothing may call into the service once it is gone.
    g_dbus_connection_remove_filter(connection, filter);
    g_dbus_connection_unregister_object(connection, object);
    if (outcome == kNameExists) return BusName::OwnedElsewhere;
    std::fprintf(stderr, "cannot take the bus name %s: a later start cannot raise this window\n",
                 bus_name.c_str());
    return BusName::NotTaken;
  }
  // The connection, the object and its service stay until the process ends.
  g_steal_pointer(&connection);
  service.release();
  return BusName::Owned;
}

enum class Raised { Yes, Closing, NotThereYet, NoAnswer, Unreachable };

// One raise request to the run that holds the board's bus name.
Raised request_raise(const std::string& bus_name, const std::string& startup_id,
                     std::string& reason) {
  Result<GDBusConnection*> connection = connect_session_bus();
  if (!connection) {
    reason = connection.error().message;
    return Raised::Unreachable;
  }
  g_autoptr(GDBusConnection) owned = *connection;
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_sync(owned, bus_name.c_str(), kObjectPath, bus_name.c_str(), "Raise",
                                  g_variant_new("(s)", startup_id.c_str()), nullptr,
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  if (reply) return Raised::Yes;
  reason = error->message;
  if (g_dbus_error_is_remote_error(error)) {
    g_autofree gchar* name = g_dbus_error_get_remote_error(error);
    if (g_strcmp0(name, kClosingError) == 0) return Raised::Closing;
  }
  // The running program holds its name but does not answer: it hangs.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY)) {
    return Raised::NoAnswer;
  }
  // The owner takes its name right after its locks, and an ending run lets
  // go of its locks a moment before its name.
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    return Raised::NotThereYet;
  }
  return Raised::Unreachable;
}

// Where the lock in the runtime folder lies: a folder of the identifier in
// $XDG_RUNTIME_DIR, which is the user's own and lies on a file system that
// takes locks.
std::optional<std::string> runtime_lock_folder(const std::string& identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return std::nullopt;
  return std::string(runtime) + "/" + identifier;
}

// A test holds a start where it names (a start that has taken its first
// guard, one about to ask the running one to raise) by stopping it there;
// without the variable nothing stops.
void stop_here_for_tests(const char* place) {
  const char* wanted = std::getenv("TESSERY_TEST_STOP_AT");
  if (wanted && std::strcmp(wanted, place) == 0) ::raise(SIGSTOP);
}

// The guards of one attempt at the board.
struct Guards {
  bool owned = false;
  std::vector<InstanceLock> locks;
  std::string board;
  std::string bus_name;
};

// Takes the guards one after the other, always in this order: the lock in
// the board's folder, the lock in the runtime folder, the bus name. The
// first held elsewhere ends the attempt, and what was taken is given up at
// once: a start that lost holds nothing, so it can never make the winner of
// an earlier guard lose a later one. A guard that cannot be had at all (a
// folder that takes no lock, no runtime folder, no bus) is passed over.
Guards take_guards(const std::string& identifier, const std::string& folder,
                   const std::function<bool(const std::string&)>& raise) {
  Guards guards;
  guards.board = folder;
  std::vector<std::string> failures;
  // True when the lock is held elsewhere.
  auto lost = [&](Result<InstanceLock> lock) {
    if (!lock) {
      failures.push_back(lock.error().message);
      return false;
    }
    guards.board = lock->folder();
    if (lock->outcome() == InstanceLock::Outcome::HeldElsewhere) return true;
    guards.locks.push_back(std::move(*lock));
    return false;
  };
  auto give_up = [&] {
    guards.locks.clear();
    guards.bus_name = instance_bus_name(identifier, board_identity(guards.board));
    return std::move(guards);
  };
  if (lost(InstanceLock::take(folder))) return give_up();
  stop_here_for_tests("first-guard");
  if (std::optional<std::string> runtime = runtime_lock_folder(identifier)) {
    if (lost(InstanceLock::take_for_board(*runtime, folder))) return give_up();
  }
  guards.bus_name = instance_bus_name(identifier, board_identity(guards.board));
  BusName name = serve_raise_requests(guards.bus_name, raise);
  if (name == BusName::OwnedElsewhere) return give_up();
  if (guards.locks.empty() && name == BusName::NotTaken) {
    std::fprintf(stderr, "cannot keep this board to one window: %s\n",
                 failures.empty() ? "no lock" : failures.front().c_str());
  }
  guards.owned = true;
  return guards;
}

// How long a start asks again while the board's owner is not there yet,
// and how long it waits for a run that is closing to end.
constexpr auto kOwnerAppears = std::chrono::seconds(2);
constexpr auto kClosingWait = std::chrono::seconds(40);

}  // namespace

BoardClaim claim_board(const std::string& identifier,
                       std::function<bool(const std::string&)> raise) {
  std::optional<std::string> folder = app_local_data_folder(identifier);
  if (!folder) return BoardClaim::Owned;
  const char* startup_id = std::getenv("DESKTOP_STARTUP_ID");
  auto started = std::chrono::steady_clock::now();
  bool closing_seen = false;
  // A start that owns nothing ends by its own hand on a signal while it
  // waits or shows its dialog.
  std::unique_ptr<EndSignalWatch> watch;
  for (;;) {
    Guards guards = take_guards(identifier, *folder, raise);
    if (guards.owned) {
      for (InstanceLock& lock : guards.locks) lock.keep_until_exit();
      return BoardClaim::Owned;
    }
    if (!watch) watch = std::make_unique<EndSignalWatch>();
    stop_here_for_tests("raise");
    std::string reason;
    Raised raised = request_raise(guards.bus_name, startup_id ? startup_id : "", reason);
    // A run on its way out is waited for, and this start then opens the
    // board itself: every attempt from then on takes the guards again.
    closing_seen = closing_seen || raised == Raised::Closing;
    auto waited = std::chrono::steady_clock::now() - started;
    bool again = closing_seen ? raised != Raised::Yes && waited < kClosingWait
                              : raised == Raised::NotThereYet && waited < kOwnerAppears;
    if (again) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    if (raised == Raised::Yes) {
      std::fprintf(stderr,
                   "Tessery already runs on the board in %s: its window is brought to the front\n",
                   guards.board.c_str());
    } else {
      std::fprintf(stderr,
                   "Tessery already runs on the board in %s (its window cannot be raised: %s)\n",
                   guards.board.c_str(), reason.c_str());
    }
    std::fflush(stderr);
    // The watch stays for the rest of this start, its dialog included.
    (void)watch.release();
    return raised == Raised::NoAnswer ? BoardClaim::OwnedElsewhereUnanswered
                                      : BoardClaim::OwnedElsewhere;
  }
}

void answer_raise_requests_on_main_loop() { g_answering_on_main_loop.store(true); }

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
