// The application's per-user folders, from the XDG base directories as the
// environment gives them at each call, found as the file operations find
// their base directories (AppLocalData, AppCache).
#pragma once

#include <optional>
#include <string>

namespace tessery::platform {

// $XDG_DATA_HOME (when absolute) or ~/.local/share, joined with the identifier;
// without $HOME the home folder comes from the password database.
std::optional<std::string> app_local_data_folder(const std::string& identifier);
// $XDG_CACHE_HOME (when absolute) or ~/.cache, joined with the identifier.
std::optional<std::string> app_cache_folder(const std::string& identifier);

}  // namespace tessery::platform
