/*
 * Finds the session bus address and, where there is none, points DBus at an address that fails. It
 * records each variable it set so that started programs can have them unset.
 */
#include "platform/session_bus.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>

namespace tessery::platform {
namespace {

// A path below a file: connecting fails at once, with ENOTDIR.
constexpr char kUnreachableBus[] = "unix:path=/dev/null/no-session-bus";

// Filled only by keep_from_starting_a_session_bus, and read through
// variables_set_for_no_session_bus.
std::vector<std::string> g_set_for_no_bus;

}  // namespace

std::optional<std::string> session_bus_address() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // The unreachable address set here reads as no bus, so a second call changes nothing.
  if (address && std::string(address) == kUnreachableBus) return std::nullopt;
  if (address && *address) return std::string(address);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute runtime folder is used, and only a socket named bus in it counts.
  if (!runtime || runtime[0] != '/') return std::nullopt;
  std::string socket = std::string(runtime) + "/bus";
  struct stat info {};
  if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  g_autofree gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  return "unix:path=" + std::string(escaped);
}

void keep_from_starting_a_session_bus() {
  if (session_bus_address()) return;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", kUnreachableBus, 1);
  g_set_for_no_bus.push_back("DBUS_SESSION_BUS_ADDRESS");
  if (!std::getenv("NO_AT_BRIDGE")) {
    ::setenv("NO_AT_BRIDGE", "1", 1);
    g_set_for_no_bus.push_back("NO_AT_BRIDGE");
  }
}

const std::vector<std::string>& variables_set_for_no_session_bus() { return g_set_for_no_bus; }

}  // namespace tessery::platform
