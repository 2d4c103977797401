/*
 * Implements the origin and label tests of a grant and the null-returning lookups of
 * `PermissionSet`.
 */
#include "core/permissions/permission_set.h"

namespace tessery {
namespace {

template <typename Map>
auto find_or_null(const Map& map, const auto& key) -> const typename Map::mapped_type* {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

bool CommandGrant::matches_origin(const RequestOrigin& request) const {
  if (origin == Origin::Local) return request.is_local();
  // A remote grant without a URL pattern never matches.
  return !request.is_local() && remote_url && remote_url->matches(request.url);
}

bool CommandGrant::matches_labels(std::string_view window, std::string_view webview) const {
  // Empty pattern lists match nothing.
  for (const GlobPattern& p : webview_patterns)
    if (p.matches(webview)) return true;
  for (const GlobPattern& p : window_patterns)
    if (p.matches(window)) return true;
  return false;
}

const std::vector<CommandGrant>* PermissionSet::granted_for(std::string_view key) const {
  return find_or_null(granted, key);
}

const std::vector<CommandGrant>* PermissionSet::refused_for(std::string_view key) const {
  return find_or_null(refused, key);
}

const ScopeLists* PermissionSet::scope(ScopeId id) const { return find_or_null(scopes_by_id, id); }

const ScopeLists* PermissionSet::group_scope(std::string_view group) const {
  return find_or_null(scopes_by_group, group);
}

}  // namespace tessery
