#include "core/permissions/manifests/manifests.h"

namespace tessery::manifests {

PermissionManifest opener_manifest() {
  PermissionManifest m =
      command_rule_manifest({"open_path", "open_url", "reveal_item_in_dir"},
                            {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"});

  // The URL kinds that are opened with the system's handler by default.
  GroupPermission urls;
  urls.identifier = "allow-default-urls";
  urls.allowed_scope_values = std::vector<Json>{
      Json{{"url", "mailto:*"}},
      Json{{"url", "tel:*"}},
      Json{{"url", "http://*"}},
      Json{{"url", "https://*"}},
  };
  m.permissions.emplace(urls.identifier, std::move(urls));
  return m;
}

}  // namespace tessery::manifests
