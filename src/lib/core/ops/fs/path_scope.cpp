/*
 * Decides whether a resolved path may be used, from allow and deny glob lists. Entries are
 * compiled into PathPatterns: a leading $NAME becomes a base folder, and a pattern written through
 * a link also gets a pattern under the canonical folder. CallPathScope is built for each call from
 * the global and command lists. StandingPathScope holds patterns for dropped items under a mutex,
 * because workers read it concurrently. A path is matched in one form: one link followed by hand,
 * made canonical when it exists, and re-joined. A deny in either scope overrides any allow.
 */
#include "core/ops/fs/path_scope.h"

#include "core/encoding/text_encoding.h"
#include "core/paths/path_argument.h"
#include "core/paths/path_components.h"

namespace tessery {
namespace {

// Example: "./a/./b" gives ".", "a", "b"; only a "." in first place survives.
std::vector<std::string> split_components(std::string_view path) {
  std::vector<std::string> parts;
  for (std::string_view part : split_path(path)) {
    // Empty parts (doubled or trailing slashes) and "." steps other than a
    // leading one name nothing.
    if (!part.empty() && !(part == "." && !parts.empty())) parts.emplace_back(part);
  }
  return parts;
}

// The path with its components re-joined: "//a/./b/" becomes "/a/b".
std::string rejoin(std::string_view path) {
  bool absolute = !path.empty() && path[0] == '/';
  std::string out = absolute ? "/" : "";
  bool first = true;
  for (const auto& part : split_components(path)) {
    if (!first) out += "/";
    out += part;
    first = false;
  }
  return out;
}

// The text the patterns are matched against, or none when it cannot be
// found (which the caller reads as "not denied" or "not allowed").
std::optional<std::string> match_form(const std::string& resolved, FileSystem& fs) {
  std::string path = resolved;
  struct stat info {};
  // A missing path fails lstat and skips this step. A link is replaced by its target, so the place
  // it points to is matched, not the link's own name.
  if (fs.lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
    std::string target;
    if (fs.readlink(path, &target) < 0) return std::nullopt;
    // A relative link target counts from the link's own folder.
    path = !target.empty() && target[0] == '/' ? target : folder_of(path) + "/" + target;
  }
  // Only an existing path is made canonical. A path that does not exist yet, such as a file about
  // to be written, is matched as written after re-joining.
  if (fs.stat(path, &info) == 0) {
    std::string canonical;
    if (fs.realpath(path, &canonical) < 0) return std::nullopt;
    path = std::move(canonical);
  }
  path = rejoin(path);
  // A form that is not UTF-8 gives none, and path_scope_admits then refuses the path.
  if (!is_utf8(path)) return std::nullopt;
  return path;
}

bool has_glob_char(std::string_view part) {
  return part.find_first_of("*?[") != std::string_view::npos;
}

}  // namespace

Result<PathScopeEntry> PathScopeEntry::from_json(const nlohmann::json& value) {
  if (!value.is_object()) return make_error("expected a scope object with a `path`");
  auto it = value.find("path");
  if (it == value.end()) return make_error("missing field `path`");
  if (!it->is_string()) return make_error("invalid type for field `path`, expected a string");
  return PathScopeEntry{it->get<std::string>()};
}

// Wraps each glob character in brackets so it matches only itself: "a*b" becomes "a[*]b". Folder
// names put into patterns go through this.
std::string escape_glob(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '[') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

Result<void> PathPatterns::add_entry(const std::string& pattern, const FolderContext& folders,
                                     FileSystem& fs) {
  std::string text = pattern;
  // The name runs from after "$" to the first "/". A name that is not a known variable leaves the
  // text, "$" included, as a pattern.
  if (!text.empty() && text[0] == '$') {
    std::size_t end = text.find('/');
    std::string_view name =
        std::string_view(text).substr(1, end == std::string::npos ? text.npos : end - 1);
    if (auto dir = base_directory_from_variable(name)) {
      auto folder = resolve_base_directory(*dir, folders);
      // The entry still succeeds, but it adds no pattern.
      if (!folder) return {};  // a folder that cannot be found grants nothing
      text = escape_glob(folder.value()) + (end == std::string::npos ? "" : text.substr(end));
    }
  }
  text = rejoin(text);
  auto compiled = GlobPattern::compile(text);
  // Only a compile failure of the entry as written fails the entry.
  if (!compiled) return make_error("invalid glob pattern: " + compiled.error().message);
  patterns_.push_back(std::move(compiled).value());

  // The longest leading part that exists, under its canonical name, so that
  // a pattern written through a link still admits the paths it names.
  bool absolute = !text.empty() && text[0] == '/';
  std::vector<std::string> parts = split_components(text);
  std::string existing;
  std::size_t used = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (has_glob_char(parts[i])) break;
    std::string candidate =
        (absolute || i > 0 ? existing : std::string()) + (absolute || i > 0 ? "/" : "") + parts[i];
    struct stat info {};
    if (fs.stat(candidate, &info) != 0) break;
    existing = candidate;
    used = i + 1;
  }
  if (used == 0) return {};
  std::string canonical;
  // No extra pattern is added when nothing exists or the name is already canonical.
  if (fs.realpath(existing, &canonical) < 0 || canonical == existing) return {};
  std::string alternative = escape_glob(canonical);
  for (std::size_t i = used; i < parts.size(); ++i) {
    // Avoids "//" when the canonical name is "/".
    if (alternative.empty() || alternative.back() != '/') alternative += "/";
    alternative += parts[i];
  }
  if (auto extra = GlobPattern::compile(alternative)) patterns_.push_back(std::move(extra).value());
  return {};
}

void PathPatterns::add_literal(const std::string& path, Below below) {
  std::string base = escape_glob(rejoin(path));
  if (auto exact = GlobPattern::compile(base)) patterns_.push_back(std::move(exact).value());
  if (below == Below::Yes) {
    std::string tail = base == "/" ? "/**" : base + "/**";
    if (auto all = GlobPattern::compile(tail)) patterns_.push_back(std::move(all).value());
  }
}

bool PathPatterns::matches(std::string_view path) const {
  for (const auto& pattern : patterns_) {
    if (pattern.matches(path, GlobOptions::path_scope())) return true;
  }
  return false;
}

Result<CallPathScope> CallPathScope::build(const PathScopeLists& global,
                                           const PathScopeLists& command,
                                           const FolderContext& folders, FileSystem& fs) {
  CallPathScope scope;
  // All allow entries, global then command, come before any deny entry. The first entry that fails
  // aborts the whole scope.
  for (const auto* lists : {&global, &command}) {
    for (const auto& entry : lists->allow) {
      if (auto added = scope.allow.add_entry(entry.path, folders, fs); !added) return added.error();
    }
  }
  for (const auto* lists : {&global, &command}) {
    for (const auto& entry : lists->deny) {
      if (auto added = scope.deny.add_entry(entry.path, folders, fs); !added) return added.error();
    }
  }
  return scope;
}

void StandingPathScope::allow_dropped(const std::string& path, FileSystem& fs) {
  struct stat info {};
  // Checked before taking the lock. A folder admits everything below it; a file, or a path that
  // cannot be found, admits only itself.
  bool folder = fs.stat(path, &info) == 0 && S_ISDIR(info.st_mode);
  std::lock_guard lock(mutex_);
  allow_.add_literal(path, folder ? PathPatterns::Below::Yes : PathPatterns::Below::No);
}

bool StandingPathScope::denies(std::string_view path) const {
  std::lock_guard lock(mutex_);
  return deny_.matches(path);
}

bool StandingPathScope::allows(std::string_view path) const {
  std::lock_guard lock(mutex_);
  return allow_.matches(path);
}

bool path_scope_admits(const std::string& resolved, const CallPathScope& call,
                       const StandingPathScope& standing, FileSystem& fs) {
  std::optional<std::string> form = match_form(resolved, fs);
  if (!form) return false;
  // A deny from either scope wins over an allow from either scope.
  if (standing.denies(*form) || call.deny.matches(*form)) return false;
  return standing.allows(*form) || call.allow.matches(*form);
}

Result<void> check_path_scope(const std::string& resolved, const CallPathScope& call,
                              const StandingPathScope& standing, FileSystem& fs) {
  if (path_scope_admits(resolved, call, standing, fs)) return {};
  // The refused path is shown through display_path.
  return make_error("forbidden path: " + display_path(resolved));
}

}  // namespace tessery
