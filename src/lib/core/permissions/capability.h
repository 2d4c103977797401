// The application's capability: the ordered permission identifiers that it
// grants its own pages in the window `main`, and their resolution into a
// `PermissionSet`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/permissions/permission_manifest.h"
#include "core/permissions/permission_set.h"
#include "core/result.h"

namespace tessery {

struct CapabilityEntry {
  std::string identifier;           // group prefix, ":" and the identifier
  std::optional<ScopeLists> scope;  // the capability's own scope for this entry
};

// Grants to local pages only; a capability for remote pages is not needed.
struct Capability {
  std::vector<CapabilityEntry> permissions;
  std::vector<std::string> windows;   // label patterns
  std::vector<std::string> webviews;  // label patterns
};

// The capability compiled into the application.
Capability app_capability();

// Resolves a capability against the manifests. Scope ids are handed out from
// 1, one per command-bearing permission reached through an entry that carries
// a scope, in expansion order. Fails for an identifier the manifests do not
// know and for a label pattern that is not a valid glob.
Result<PermissionSet> resolve_capability(const ManifestMap& manifests,
                                         const Capability& capability);

// The group name of a manifest prefix: "core:window" gives "window"; "fs"
// and "opener" stay as they are.
std::string group_name_of_prefix(std::string_view prefix);

}  // namespace tessery
