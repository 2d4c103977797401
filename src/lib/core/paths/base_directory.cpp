/*
 * Finds the well-known folders from the environment, the password database, xdg-user-dirs'
 * user-dirs.dirs and /proc/self/exe. Every lookup reads variables through read_env, so a
 * FolderContext can replace the process environment. The App* folders resolve their parent folder
 * recursively and then add the identifier. Each lookup returns an absolute path without a trailing
 * slash or the "unknown path" error.
 */
#include "core/paths/base_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace tessery {
namespace {

// Listed in enumerator order: index i names code i + 1, so "AUDIO" is 1 and "TEMPLATE" is 23;
// Executable's variable is "EXE".
constexpr std::array<std::string_view, kLastBaseDirectory> kVariables = {
    "AUDIO",  "CACHE",   "CONFIG",   "DATA", "LOCALDATA", "DOCUMENT", "DOWNLOAD",     "PICTURE",
    "PUBLIC", "VIDEO",   "RESOURCE", "TEMP", "APPCONFIG", "APPDATA",  "APPLOCALDATA", "APPCACHE",
    "APPLOG", "DESKTOP", "EXE",      "FONT", "HOME",      "RUNTIME",  "TEMPLATE",
};

Error unknown_path() { return make_error("unknown path"); }

// A supplied getenv replaces the process environment completely; its answer is used as given.
std::optional<std::string> read_env(const FolderContext& context, const char* name) {
  if (context.getenv) return context.getenv(name);
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// Stops at one character, so "/" stays "/" while "/home/u//" becomes "/home/u".
std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::optional<std::string> home_folder(const FolderContext& context) {
  // An empty or relative $HOME is passed over in favour of the password database.
  if (auto home = read_env(context, "HOME"); home && !home->empty() && (*home)[0] == '/') {
    return without_trailing_slash(*home);
  }
  // Without $HOME the password database still knows the user's home.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/') {
    return without_trailing_slash(found->pw_dir);
  }
  return std::nullopt;
}

// An XDG base directory: the variable if it holds an absolute path (relative
// values are to be ignored), else the fallback below the home folder.
std::optional<std::string> xdg_folder(const FolderContext& context, const char* variable,
                                      std::string_view below_home) {
  // For XDG_CONFIG_HOME unset and home "/home/u", the result is "/home/u/.config".
  if (auto value = read_env(context, variable); value && !value->empty() && (*value)[0] == '/') {
    return without_trailing_slash(*value);
  }
  auto home = home_folder(context);
  if (!home) return std::nullopt;
  return *home + "/" + std::string(below_home);
}

// The user folders as xdg-user-dirs records them in user-dirs.dirs: lines of
// the form XDG_MUSIC_DIR="$HOME/Music" or XDG_MUSIC_DIR="/abs/path".
std::optional<std::string> user_folder(const FolderContext& context, std::string_view key) {
  // The home folder is fetched up front to expand "$HOME" in the file's values; it may be absent
  // while the config folder is still known from its variable.
  auto home = home_folder(context);
  auto config = xdg_folder(context, "XDG_CONFIG_HOME", ".config");
  if (config) {
    // A missing or unreadable file ends the loop at once, leaving nothing found.
    std::ifstream in(*config + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = "XDG_" + std::string(key) + "_DIR=";
    std::optional<std::string> found;
    // Every matching line is read and a later valid one replaces an earlier one, so the last valid
    // entry wins.
    while (std::getline(in, line)) {
      std::size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
      std::string value = line.substr(start + prefix.size());
      // The value must open with a quote; everything after the closing quote is ignored.
      if (value.size() < 2 || value.front() != '"') continue;
      std::size_t close = value.find('"', 1);
      if (close == std::string::npos) continue;
      value = value.substr(1, close - 1);
      std::string unescaped;
      for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash takes the next character literally; a backslash at the very end is kept.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        unescaped += value[i];
      }
      // "$HOME" counts only alone or before "/"; with home "/home/u", "$HOME/Music" gives
      // "/home/u/Music", while "$HOMEX" is neither expanded nor absolute and is dropped.
      if (unescaped.rfind("$HOME", 0) == 0 && (unescaped.size() == 5 || unescaped[5] == '/')) {
        // Without a home a "$HOME" line is skipped and any earlier result stands.
        if (!home) continue;
        found = *home + unescaped.substr(5);
      } else if (!unescaped.empty() && unescaped[0] == '/') {
        found = unescaped;
      }
    }
    if (found) return without_trailing_slash(*found);
  }
  // The desktop is the one user folder with a fixed default.
  if (key == "DESKTOP" && home) return *home + "/Desktop";
  return std::nullopt;
}

std::optional<std::string> executable_folder(const FolderContext& context) {
  if (!context.executable_folder.empty()) return without_trailing_slash(context.executable_folder);
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // A result that fills the whole buffer may be cut short, so it is treated as unknown.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
  std::string exe(buffer.data(), static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // An executable in "/" itself gives "/" as its folder.
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

// Turns an absent folder into the "unknown path" error.
Result<std::string> from(std::optional<std::string> folder) {
  if (!folder) return unknown_path();
  return std::move(*folder);
}

// A failed parent is passed on unchanged; otherwise the child is appended after one "/".
Result<std::string> below(Result<std::string> folder, std::string_view child) {
  if (!folder) return folder;
  return folder.value() + "/" + std::string(child);
}

}  // namespace

// Codes come in as long long and are checked against 1 to 23 before the cast.
std::optional<BaseDirectory> base_directory_from_code(long long code) {
  if (code < kFirstBaseDirectory || code > kLastBaseDirectory) return std::nullopt;
  return static_cast<BaseDirectory>(code);
}

// A linear search of 23 names; the match is exact and case-sensitive.
std::optional<BaseDirectory> base_directory_from_variable(std::string_view name) {
  for (std::size_t i = 0; i < kVariables.size(); ++i) {
    if (kVariables[i] == name) return static_cast<BaseDirectory>(i + 1);
  }
  return std::nullopt;
}

// The App* cases call this function again for their parent folder, so an error there becomes
// theirs.
Result<std::string> resolve_base_directory(BaseDirectory dir, const FolderContext& context) {
  using D = BaseDirectory;
  switch (dir) {
    case D::Audio:
      return from(user_folder(context, "MUSIC"));
    case D::Cache:
      return from(xdg_folder(context, "XDG_CACHE_HOME", ".cache"));
    case D::Config:
      return from(xdg_folder(context, "XDG_CONFIG_HOME", ".config"));
    case D::Data:
    // Data and LocalData resolve to the same folder.
    case D::LocalData:
      return from(xdg_folder(context, "XDG_DATA_HOME", ".local/share"));
    case D::Document:
      return from(user_folder(context, "DOCUMENTS"));
    case D::Download:
      return from(user_folder(context, "DOWNLOAD"));
    case D::Picture:
      return from(user_folder(context, "PICTURES"));
    case D::Public:
      return from(user_folder(context, "PUBLICSHARE"));
    case D::Video:
      return from(user_folder(context, "VIDEOS"));
    case D::Resource:
      return from(executable_folder(context));
    // Temp never fails: without an absolute $TMPDIR it is "/tmp".
    case D::Temp: {
      auto tmp = read_env(context, "TMPDIR");
      if (tmp && !tmp->empty() && (*tmp)[0] == '/') return without_trailing_slash(*tmp);
      return std::string("/tmp");
    }
    case D::AppConfig:
      // The identifier is appended as it stands, e.g. "/home/u/.config/" followed by the
      // identifier.
      return below(resolve_base_directory(D::Config, context), context.identifier);
    case D::AppData:
      return below(resolve_base_directory(D::Data, context), context.identifier);
    case D::AppLocalData:
      return below(resolve_base_directory(D::LocalData, context), context.identifier);
    case D::AppCache:
      return below(resolve_base_directory(D::Cache, context), context.identifier);
    case D::AppLog:
      // The logs folder lies below AppLocalData, that is, below the data folder and the
      // identifier.
      return below(resolve_base_directory(D::AppLocalData, context), "logs");
    case D::Desktop:
      return from(user_folder(context, "DESKTOP"));
    case D::Executable: {
      // $XDG_BIN_HOME is honoured when absolute; otherwise the folder is "~/.local/bin", computed
      // directly.
      if (auto bin = read_env(context, "XDG_BIN_HOME"); bin && !bin->empty() && (*bin)[0] == '/') {
        return without_trailing_slash(*bin);
      }
      auto home = home_folder(context);
      if (!home) return unknown_path();
      return *home + "/.local/bin";
    }
    case D::Font:
      return below(resolve_base_directory(D::Data, context), "fonts");
    case D::Home:
      return from(home_folder(context));
    // The runtime folder has no fallback; without an absolute $XDG_RUNTIME_DIR it is unknown.
    case D::Runtime: {
      auto runtime = read_env(context, "XDG_RUNTIME_DIR");
      if (runtime && !runtime->empty() && (*runtime)[0] == '/') {
        return without_trailing_slash(*runtime);
      }
      return unknown_path();
    }
    case D::Template:
      return from(user_folder(context, "TEMPLATES"));
  }
  // Reached only for a value outside the enumerators, since each named case returns.
  return unknown_path();
}

}  // namespace tessery
