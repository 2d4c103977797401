/*
 * Builds the manifests and resolves the app capability against them. On success, it returns a
 * shared `CommandAuthority` that owns both.
 */
#include "core/permissions/permission_authority.h"

#include "core/permissions/capability.h"
#include "core/permissions/permission_manifest.h"

namespace tessery {

Result<std::shared_ptr<CommandAuthority>> make_command_authority() {
  ManifestMap manifests = build_permission_manifests();
  Result<PermissionSet> set = resolve_capability(manifests, app_capability());
  if (!set) return make_error("permission set: " + set.error().message);
  // The manifests are moved in after resolving, because pointers in the set refer into them.
  return std::make_shared<CommandAuthority>(std::move(manifests), std::move(set).value());
}

}  // namespace tessery
