/*
 * Names the command-rule permissions, assembles all group manifests, and expands a capability
 * identifier into permissions. `expand_permission` walks bundles depth-first, collecting leaf
 * permissions in member order. It stops at the first unknown group, unknown entry or overly deep
 * nesting.
 */
#include "core/permissions/permission_manifest.h"

#include <functional>

#include "core/permissions/manifests/manifests.h"

namespace tessery {
namespace {

// For example, "read_text_file" gives "read-text-file".
std::string hyphenated(std::string_view command) {
  std::string out(command);
  for (char& c : out)
    if (c == '_') c = '-';
  return out;
}

// Bundles nested deeper than this are taken to name each other in a cycle.
constexpr int kMaxBundleDepth = 16;

}  // namespace

std::string allow_identifier(std::string_view command) { return "allow-" + hyphenated(command); }
std::string deny_identifier(std::string_view command) { return "deny-" + hyphenated(command); }

GroupPermission allow_permission(std::string_view command) {
  GroupPermission p;
  p.identifier = allow_identifier(command);
  p.allowed_commands.emplace_back(command);
  return p;
}

GroupPermission deny_permission(std::string_view command) {
  GroupPermission p;
  p.identifier = deny_identifier(command);
  p.denied_commands.emplace_back(command);
  return p;
}

// `emplace` does not replace an existing key, so "fs" or "opener" from `core_manifests` would win.
ManifestMap build_permission_manifests() {
  ManifestMap map = manifests::core_manifests();
  map.emplace("fs", manifests::fs_manifest());
  map.emplace("opener", manifests::opener_manifest());
  return map;
}

Result<std::vector<ExpandedPermission>> expand_permission(const ManifestMap& manifests,
                                                          std::string_view identifier) {
  std::vector<ExpandedPermission> out;

  // `prefix` is the group the reference is resolved in; `name` may itself
  // carry a prefix, which then wins.
  std::function<Result<void>(std::string_view, std::string_view, int)> expand =
      [&](std::string_view prefix, std::string_view name, int depth) -> Result<void> {
    // A cycle is caught only after 17 levels; a non-cyclic chain deeper than 16 fails too.
    if (depth > kMaxBundleDepth)
      return make_error("permission bundles nest too deeply at " + std::string(name));
    std::string group(prefix);
    std::string_view id = name;
    // The split happens at the last colon, so "core:path:default" yields group "core:path" and id
    // "default".
    if (const auto colon = name.rfind(':'); colon != std::string_view::npos) {
      group = std::string(name.substr(0, colon));
      id = name.substr(colon + 1);
    }
    const auto manifest = manifests.find(group);
    if (manifest == manifests.end())
      return make_error("unknown permission group " + group + " in " + std::string(name));

    const PermissionBundle* bundle = nullptr;
    // "default" is checked before the bundle map; a bundle of that name is never reached.
    if (id == "default") {
      bundle = &manifest->second.default_bundle;
    } else if (auto b = manifest->second.bundles.find(std::string(id));
               b != manifest->second.bundles.end()) {
      bundle = &b->second;
    }
    // A bundle shadows a permission of the same identifier.
    if (bundle != nullptr) {
      for (const std::string& member : bundle->members) {
        Result<void> r = expand(group, member, depth + 1);
        if (!r) return r;
      }
      return {};
    }
    const auto permission = manifest->second.permissions.find(std::string(id));
    if (permission == manifest->second.permissions.end())
      return make_error("unknown permission " + group + ":" + std::string(id));
    // The pointer stays valid while the map lives and is not modified, because std::map nodes do
    // not move.
    out.push_back({group, &permission->second});
    return {};
  };

  // A top-level identifier needs a colon because the starting prefix is empty; only nested members
  // inherit a group.
  if (identifier.find(':') == std::string_view::npos)
    return make_error("permission " + std::string(identifier) + " names no group");
  Result<void> r = expand({}, identifier, 0);
  if (!r) return r.error();
  return out;
}

}  // namespace tessery
