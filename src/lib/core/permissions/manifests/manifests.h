// Builders of the individual manifests; `build_permission_manifests` puts
// them together under their prefixes.
#pragma once

#include <initializer_list>
#include <string_view>

#include "core/permissions/permission_manifest.h"

namespace tessery::manifests {

// A manifest whose permissions are exactly the command rule's pair for each
// command, with the given default bundle.
PermissionManifest command_rule_manifest(std::initializer_list<std::string_view> commands,
                                         std::initializer_list<std::string_view> default_members);

void add_command_rule(PermissionManifest& manifest, std::string_view command);

// "core" and the nine "core:" groups, keyed by prefix, in map order.
ManifestMap core_manifests();
PermissionManifest fs_manifest();
PermissionManifest opener_manifest();

}  // namespace tessery::manifests
