#include "core/ops/opener/launcher.h"

#include <cctype>
#include <cstdio>
#include <mutex>

namespace tessery {
namespace {

std::mutex& launcher_mutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::shared_ptr<Launcher>& installed_launcher() {
  static auto* launcher = new std::shared_ptr<Launcher>();
  return *launcher;
}

}  // namespace

void install_desktop_launcher(std::shared_ptr<Launcher> launcher) {
  std::lock_guard lock(launcher_mutex());
  installed_launcher() = std::move(launcher);
}

std::shared_ptr<Launcher> desktop_launcher() {
  std::lock_guard lock(launcher_mutex());
  return installed_launcher();
}

std::string file_uri(const std::string& absolute_path) {
  std::string uri = "file://";
  for (char c : absolute_path) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", u);
      uri += escaped;
    }
  }
  return uri;
}

}  // namespace tessery
