#include "platform/app_folders.h"

#include <cstdlib>

namespace tessery::platform {
namespace {

std::optional<std::string> base_folder(const char* variable, const char* home_relative) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return std::string(value);
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return std::nullopt;
  return std::string(home) + "/" + home_relative;
}

}  // namespace

std::optional<std::string> app_local_data_folder(const std::string& identifier) {
  auto base = base_folder("XDG_DATA_HOME", ".local/share");
  if (!base) return std::nullopt;
  return *base + "/" + identifier;
}

std::optional<std::string> app_cache_folder(const std::string& identifier) {
  auto base = base_folder("XDG_CACHE_HOME", ".cache");
  if (!base) return std::nullopt;
  return *base + "/" + identifier;
}

}  // namespace tessery::platform
