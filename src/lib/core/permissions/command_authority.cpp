/*
 * Answers permission queries over a fixed PermissionSet and caches converted scopes. authorize
 * runs authorize_command and then applies the refusal rule. id_scope and group_scope convert a
 * scope's lists once per entry type and keep the result under mutex_.
 */
#include "core/permissions/command_authority.h"

namespace tessery {

CommandAuthority::CommandAuthority(ManifestMap manifests, PermissionSet set)
    : manifests_(std::move(manifests)), set_(std::move(set)) {
  // One empty slot per known id lets id_scope tell an unknown id (no slot) from one not yet
  // converted for a type.
  for (const auto& [id, lists] : set_.scopes_by_id)
    id_cache_.emplace(id, decltype(id_cache_)::mapped_type{});
}

bool CommandAuthority::is_local_origin(std::string_view origin_url) const {
  return tessery::is_local_origin(origin_url);
}

std::optional<GrantList> CommandAuthority::authorize_command(std::string_view command,
                                                             std::string_view window,
                                                             std::string_view webview,
                                                             const RequestOrigin& origin) const {
  std::lock_guard lock(mutex_);
  // Refusals are checked first and win over any matching granted grant; refused grants are tested
  // only against the origin, never the labels.
  if (const auto* refused = set_.refused_for(command)) {
    for (const CommandGrant& grant : *refused)
      if (grant.matches_origin(origin)) return std::nullopt;
  }
  const auto* granted = set_.granted_for(command);
  if (granted == nullptr) return std::nullopt;

  GrantList matched;
  matched.reserve(granted->size());
  for (const CommandGrant& grant : *granted)
    if (grant.matches_origin(origin) && grant.matches_labels(window, webview))
      matched.push_back(&grant);
  if (matched.empty()) return std::nullopt;
  return matched;
}

Result<GrantList> CommandAuthority::authorize(std::string_view command, std::string_view window,
                                              std::string_view webview,
                                              const RequestOrigin& origin) const {
  std::optional<GrantList> grants = authorize_command(command, window, webview, origin);
  // Returns before the refusal test, giving the matching grants or an empty list.
  if (command == kChannelFetchCommand) return grants ? std::move(*grants) : GrantList{};
  // For example, a bare command from a local page with no application ACL passes with an empty
  // grant list even when nothing matched.
  const bool applies =
      split_command_name(command).is_group || set_.app_acl_present || !origin.is_local();
  if (applies && !grants)
    return make_error("Command " + std::string(command) + " not allowed by ACL");
  return grants ? std::move(*grants) : GrantList{};
}

Result<CommandAuthority::Erased> CommandAuthority::id_scope(ScopeId id, std::type_index type,
                                                            const ErasedConverter& convert) const {
  std::lock_guard lock(mutex_);
  const auto slot = id_cache_.find(id);
  const ScopeLists* lists = set_.scope(id);
  // An id without a slot or without lists gives a null Erased, which command_scope_for skips.
  if (slot == id_cache_.end() || lists == nullptr) return Erased{};
  if (const auto hit = slot->second.find(type); hit != slot->second.end()) return hit->second;
  Result<Erased> converted = convert(*lists);
  // A failed conversion is not cached, so a later call for the same type converts again.
  if (!converted) return converted;
  slot->second.emplace(type, converted.value());
  return converted;
}

Result<CommandAuthority::Erased> CommandAuthority::group_scope(
    std::string_view group, std::type_index type, const ErasedConverter& convert) const {
  std::lock_guard lock(mutex_);
  const ScopeLists* lists = set_.group_scope(group);
  if (lists == nullptr) return Erased{};
  // The per-type map is made on first use; the group name is copied only when a result is stored.
  auto& per_type = group_cache_[type];
  if (const auto hit = per_type.find(group); hit != per_type.end()) return hit->second;
  Result<Erased> converted = convert(*lists);
  if (!converted) return converted;
  per_type.emplace(std::string(group), converted.value());
  return converted;
}

}  // namespace tessery
