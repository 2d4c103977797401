// The well-known folders a relative path may start from, named by the codes
// the page sends as `baseDir`, and the "$NAME" variables of path scopes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tessery {

enum class BaseDirectory {
  Audio = 1,
  Cache,
  Config,
  Data,
  LocalData,
  Document,
  Download,
  Picture,
  Public,
  Video,
  Resource,
  Temp,
  AppConfig,
  AppData,
  AppLocalData,
  AppCache,
  AppLog,
  Desktop,
  Executable,
  Font,
  Home,
  Runtime,
  Template,
};

inline constexpr int kFirstBaseDirectory = 1;
inline constexpr int kLastBaseDirectory = 23;

// The code as an enumerator, or none outside 1 to 23.
std::optional<BaseDirectory> base_directory_from_code(long long code);

// The base directory whose scope variable, without the dollar sign, is
// `name` ("APPLOCALDATA", "EXE").
std::optional<BaseDirectory> base_directory_from_variable(std::string_view name);

// What the folders are found from. Environment variables are read at each
// lookup, so a changed XDG_* variable counts from the next call on.
struct FolderContext {
  std::string identifier;         // the application identifier ("com.orvik.velmora")
  std::string executable_folder;  // empty: the folder of /proc/self/exe
  // Reads one variable; empty function: the process environment.
  std::function<std::optional<std::string>(const char*)> getenv;
};

// The folder of `dir`, absolute, without a trailing slash; "unknown path"
// when it cannot be found (no home, no runtime folder, no such user folder).
// Thread-safe as long as nobody changes the environment at the same time.
Result<std::string> resolve_base_directory(BaseDirectory dir, const FolderContext& context);

}  // namespace tessery
