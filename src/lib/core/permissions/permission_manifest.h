// The permission manifests: for each operation group, every permission that
// a capability may name, the group's named bundles and its default bundle.
// Compiled-in data, built once on the context thread and handed to the
// `CommandAuthority`, which keeps it unread for the life of the process.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace tessery {

using Json = nlohmann::json;

// One permission of a group: it allows or denies named commands, or carries
// scope values (objects with one member, "path" or "url", holding a glob).
struct GroupPermission {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<Json>> allowed_scope_values;
  std::optional<std::vector<Json>> denied_scope_values;
};

// A named list of permissions or bundles. A member without a colon names an
// entry of the same group; one with a colon names, by the text after its last
// colon, an entry of the group whose prefix stands before it
// ("core:path:default").
struct PermissionBundle {
  std::string identifier;
  std::vector<std::string> members;
};

struct PermissionManifest {
  PermissionBundle default_bundle;  // identifier "default"; not in `bundles`
  std::map<std::string, GroupPermission> permissions;
  std::map<std::string, PermissionBundle> bundles;
};

// Group prefix ("core", "core:app", ... "fs", "opener") to its manifest.
using ManifestMap = std::map<std::string, PermissionManifest>;

// Builds the twelve manifests of the host's operation groups.
ManifestMap build_permission_manifests();

// The two permissions that the command rule gives a command `c`:
// "allow-" + c and "deny-" + c, underscores turned into hyphens.
std::string allow_identifier(std::string_view command);
std::string deny_identifier(std::string_view command);
GroupPermission allow_permission(std::string_view command);
GroupPermission deny_permission(std::string_view command);

// One permission reached by expanding an identifier, with the prefix of the
// group that holds it. The pointer is into the manifest map it came from.
struct ExpandedPermission {
  std::string prefix;
  const GroupPermission* permission = nullptr;
};

// Expands a capability identifier ("fs:default", "core:window:allow-close")
// into the permissions it stands for, in order: a bundle stands for its
// members in turn, recursively; "default" names the group's default bundle.
// Fails for an identifier without a group prefix, an unknown group or entry,
// or bundles that name each other in a cycle.
Result<std::vector<ExpandedPermission>> expand_permission(const ManifestMap& manifests,
                                                          std::string_view identifier);

}  // namespace tessery
