/*
 * Builds the permission manifest of the file operation group. Each command first gets its allow
 * and deny pair, and two of those pairs are then widened. Command-list permissions and three
 * path-scope permissions per base directory are added next. Bundles pair a command list with a
 * scope, and the default bundle closes the manifest. Entries are added with `emplace`, which keeps
 * the first entry under an identifier and ignores later ones.
 */
#include <array>
#include <string>
#include <vector>

#include "core/permissions/manifests/manifests.h"

namespace tessery::manifests {
namespace {

// The declared count, 27, matches the entries, so each slot holds a real command name.
constexpr std::array<std::string_view, 27> kCommands = {
    "copy_file",
    "create",
    "exists",
    "fstat",
    "ftruncate",
    "lstat",
    "mkdir",
    "open",
    "read",
    "read_dir",
    "read_file",
    "read_text_file",
    "read_text_file_lines",
    "read_text_file_lines_next",
    "remove",
    "rename",
    "seek",
    "size",
    "start_accessing_security_scoped_resource",
    "stat",
    "stop_accessing_security_scoped_resource",
    "truncate",
    "unwatch",
    "watch",
    "write",
    "write_file",
    "write_text_file",
};

// Permissions that allow a list of commands and carry no scope values. The
// two "scope-app-…" entries stand in the lists as command names; they bring
// in nothing of the scope permissions that share those names.
struct CommandSet {
  // Becomes the permission's key in the manifest.
  std::string_view identifier;
  // Copied into `allowed_commands`; an empty list gives a permission that allows no command.
  std::vector<std::string_view> commands;
};

// The list is built on first call, with thread-safe static initialisation, and lives for the rest
// of the process.
const std::vector<CommandSet>& command_sets() {
  static const std::vector<CommandSet> sets = {
      {"read-all",
       {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch",
        "unwatch"}},
      {"read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}},
      {"read-files",
       {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"}},
      {"read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}},
      {"write-all",
       {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
        "write_file", "write_text_file"}},
      {"write-files",
       {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file",
        "write_text_file"}},
      {"create-app-specific-dirs", {"mkdir", "scope-app-index"}},
      {"read-app-specific-dirs-recursive",
       {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "exists", "scope-app-recursive"}},
      {"scope", {}},
      {"deny-webview-data-linux", {}},
      {"deny-webview-data-windows", {}},
  };
  return sets;
}

// The base-directory names; each but "app" has the variable "$" + its name
// in capitals, and "app" stands for the five application folders.
constexpr std::array<std::string_view, 25> kBaseDirectories = {
    "app",     "appcache", "appconfig", "appdata", "applocaldata", "applog",   "audio",
    "cache",   "config",   "data",      "desktop", "document",     "download", "exe",
    "font",    "home",     "localdata", "log",     "picture",      "public",   "resource",
    "runtime", "temp",     "template",  "video",
};

// Capitalises by shifting each char from 'a' to 'A', which holds only for lowercase ASCII letters;
// every entry of `kBaseDirectories` is one. For example, "appcache" gives {"$APPCACHE"}.
std::vector<std::string> variables_of(std::string_view directory) {
  // "app" yields five variables, so its scope permissions carry five to ten path values.
  if (directory == "app")
    return {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"};
  std::string variable = "$";
  for (char c : directory) variable += static_cast<char>(c - 'a' + 'A');
  return {variable};
}

// A scope permission: for each variable, the variable itself and then, if
// `suffix` is not empty, the variable followed by it.
GroupPermission scope_permission(std::string identifier, const std::vector<std::string>& variables,
                                 std::string_view suffix) {
  GroupPermission p;
  p.identifier = std::move(identifier);
  std::vector<Json> values;
  for (const std::string& v : variables) {
    values.push_back(Json{{"path", v}});
    if (!suffix.empty()) values.push_back(Json{{"path", v + std::string(suffix)}});
  }
  p.allowed_scope_values = std::move(values);
  return p;
}

void add_bundle(PermissionManifest& manifest, std::string identifier,
                std::vector<std::string> members) {
  // The bundle is given a copy of the identifier first, because the next line moves the identifier
  // into the map key.
  PermissionBundle bundle{identifier, std::move(members)};
  manifest.bundles.emplace(std::move(identifier), std::move(bundle));
}

}  // namespace

PermissionManifest fs_manifest() {
  PermissionManifest m;
  // This must run before the two `at` calls below; `std::map::at` throws `std::out_of_range` for
  // an absent key.
  for (std::string_view command : kCommands) add_command_rule(m, command);
  // Reading lines goes on with "next", and writing a file may open and write
  // it piecewise, so these two allow more than their own command.
  m.permissions.at("allow-read-text-file-lines").allowed_commands = {"read_text_file_lines",
                                                                     "read_text_file_lines_next"};
  m.permissions.at("allow-write-file").allowed_commands = {"write_file", "open", "write"};

  for (const CommandSet& set : command_sets()) {
    GroupPermission p;
    p.identifier = std::string(set.identifier);
    p.allowed_commands.assign(set.commands.begin(), set.commands.end());
    m.permissions.emplace(p.identifier, std::move(p));
  }

  // Each of the 25 directories adds three scope permissions and six bundles, 75 and 150 in all.
  for (std::string_view d : kBaseDirectories) {
    const std::string dir(d);
    const std::vector<std::string> vars = variables_of(d);
    // `p` is a copy of each element, because initializer_list elements are const; the move below
    // takes from that copy.
    for (GroupPermission p : {scope_permission("scope-" + dir, vars, "/*"),
                              scope_permission("scope-" + dir + "-index", vars, ""),
                              scope_permission("scope-" + dir + "-recursive", vars, "/**")})
      m.permissions.emplace(p.identifier, std::move(p));

    // The "-index" scope covers only the directory path itself, so "meta" reaches the directory,
    // while "meta-recursive" reaches everything below it.
    add_bundle(m, "allow-" + dir + "-meta", {"read-meta", "scope-" + dir + "-index"});
    add_bundle(m, "allow-" + dir + "-meta-recursive", {"read-meta", "scope-" + dir + "-recursive"});
    add_bundle(m, "allow-" + dir + "-read", {"read-all", "scope-" + dir});
    add_bundle(m, "allow-" + dir + "-read-recursive", {"read-all", "scope-" + dir + "-recursive"});
    add_bundle(m, "allow-" + dir + "-write", {"write-all", "scope-" + dir});
    add_bundle(m, "allow-" + dir + "-write-recursive",
               {"write-all", "scope-" + dir + "-recursive"});
  }
  add_bundle(m, "deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"});

  // Members without a colon resolve in this group; "deny-default" is a bundle, so it expands one
  // level deeper.
  m.default_bundle = {
      "default", {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}};
  return m;
}

}  // namespace tessery::manifests
