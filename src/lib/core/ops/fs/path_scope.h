// The path scope of the file operations (and of opening a path): allow and
// deny glob patterns over file-system paths, deny before allow.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/os/file_system.h"
#include "core/paths/base_directory.h"
#include "core/permissions/glob.h"
#include "core/result.h"

namespace tessery {

// One scope value {"path": "<glob>"}; the glob may start with a base
// directory variable ("$APPLOCALDATA/**").
struct PathScopeEntry {
  std::string path;
  // Refuses a value that is not an object with a text `path`.
  static Result<PathScopeEntry> from_json(const nlohmann::json& value);
};

struct PathScopeLists {
  std::vector<PathScopeEntry> allow;
  std::vector<PathScopeEntry> deny;
};

// Compiled patterns of one side of a scope.
class PathPatterns {
 public:
  // Compiles one entry: a leading variable is replaced by its folder (an
  // entry whose folder cannot be found is left out), the pattern is rebuilt
  // from its components, and, when a leading part of it exists on disk under
  // another canonical name, that canonical form is added as well. Fails with
  // "invalid glob pattern: {}" for a pattern that does not compile.
  Result<void> add_entry(const std::string& pattern, const FolderContext& folders, FileSystem& fs);
  // Adds one literal path (glob characters in it match only themselves),
  // and with `Below::Yes` everything under it too.
  enum class Below { No, Yes };
  void add_literal(const std::string& path, Below below);

  bool matches(std::string_view path) const;
  bool empty() const { return patterns_.empty(); }

 private:
  std::vector<GlobPattern> patterns_;
};

// The scope built afresh for each call from its global and command scopes.
struct CallPathScope {
  PathPatterns allow;
  PathPatterns deny;

  // Allow entries: the global ones, then the command's; deny likewise.
  static Result<CallPathScope> build(const PathScopeLists& global, const PathScopeLists& command,
                                     const FolderContext& folders, FileSystem& fs);
};

// The group's long-lived scope, which dropped files and folders extend.
// Thread-safe.
class StandingPathScope {
 public:
  // A dropped file is allowed by its own path; a dropped folder together
  // with everything below it.
  void allow_dropped(const std::string& path, FileSystem& fs);

  bool denies(std::string_view path) const;
  bool allows(std::string_view path) const;

 private:
  mutable std::mutex mutex_;
  PathPatterns allow_;
  PathPatterns deny_;
};

// Whether the path is allowed and not denied by either scope.
bool path_scope_admits(const std::string& resolved, const CallPathScope& call,
                       const StandingPathScope& standing, FileSystem& fs);

// The scope test for a resolved path: "forbidden path: {}" unless the path
// is allowed and not denied by either scope. `resolved` is the path as the
// operation resolved it; links and canonical forms are followed here.
Result<void> check_path_scope(const std::string& resolved, const CallPathScope& call,
                              const StandingPathScope& standing, FileSystem& fs);

// Glob-escapes a literal path so that "*", "?" and "[" match only themselves.
std::string escape_glob(std::string_view text);

}  // namespace tessery
