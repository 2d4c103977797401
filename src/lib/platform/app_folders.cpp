#include "platform/app_folders.h"

#include "core/paths/base_directory.h"

namespace tessery::platform {
namespace {

// The file operations find these folders the same way, so the browser's
// profile and the board file share one folder whatever the environment.
std::optional<std::string> app_folder(BaseDirectory dir, const std::string& identifier) {
  FolderContext context;
  context.identifier = identifier;
  auto folder = resolve_base_directory(dir, context);
  if (!folder) return std::nullopt;
  return std::move(folder).value();
}

}  // namespace

std::optional<std::string> app_local_data_folder(const std::string& identifier) {
  return app_folder(BaseDirectory::AppLocalData, identifier);
}

std::optional<std::string> app_cache_folder(const std::string& identifier) {
  return app_folder(BaseDirectory::AppCache, identifier);
}

}  // namespace tessery::platform
