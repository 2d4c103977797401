#include "core/permissions/command_authority.h"

#include <cctype>

namespace tessery {
namespace {

constexpr std::string_view kPageScheme = "tessery";
constexpr std::string_view kPageHost = "localhost";
constexpr std::string_view kGroupPrefix = "plugin:";

bool equals_lower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  return true;
}

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  for (char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  return true;
}

}  // namespace

bool is_local_origin(std::string_view origin_url) {
  const auto colon = origin_url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view scheme = origin_url.substr(0, colon);
  if (!valid_scheme(scheme)) return false;
  // Schemes compare without case, as URL parsers lower-case them. There is no
  // second (http or https) form of the page origin on this platform, so only
  // the page's own scheme can be local.
  if (!equals_lower(scheme, kPageScheme)) return false;

  std::string_view rest = origin_url.substr(colon + 1);
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  // A bracketed host is an IPv6 address: it has no domain name.
  if (authority.starts_with("[")) return false;

  std::string_view host = authority;
  if (const auto port_colon = authority.find(':'); port_colon != std::string_view::npos) {
    host = authority.substr(0, port_colon);
    const std::string_view port = authority.substr(port_colon + 1);
    if (port.size() > 5) return false;
    unsigned value = 0;
    for (char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return false;
  }
  // The host of a non-special scheme keeps its case, so "LOCALHOST" names
  // another origin than the page's. No further page schemes are registered.
  return host == kPageHost;
}

CommandRoute split_command_name(std::string_view name) {
  CommandRoute route;
  if (name.size() < kGroupPrefix.size() || !name.starts_with(kGroupPrefix)) return route;
  route.is_group = true;
  const std::string_view rest = name.substr(kGroupPrefix.size());
  const auto bar = rest.find('|');
  route.group = rest.substr(0, bar);
  if (bar != std::string_view::npos) {
    const std::string_view after = rest.substr(bar + 1);
    route.operation = after.substr(0, after.find('|'));
  }
  return route;
}

CommandAuthority::CommandAuthority(ManifestMap manifests, PermissionSet set)
    : manifests_(std::move(manifests)), set_(std::move(set)) {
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
  if (command == kChannelFetchCommand) return grants ? std::move(*grants) : GrantList{};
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
  if (slot == id_cache_.end() || lists == nullptr) return Erased{};
  if (const auto hit = slot->second.find(type); hit != slot->second.end()) return hit->second;
  Result<Erased> converted = convert(*lists);
  if (!converted) return converted;
  slot->second.emplace(type, converted.value());
  return converted;
}

Result<CommandAuthority::Erased> CommandAuthority::group_scope(
    std::string_view group, std::type_index type, const ErasedConverter& convert) const {
  std::lock_guard lock(mutex_);
  const ScopeLists* lists = set_.group_scope(group);
  if (lists == nullptr) return Erased{};
  auto& per_type = group_cache_[type];
  if (const auto hit = per_type.find(group); hit != per_type.end()) return hit->second;
  Result<Erased> converted = convert(*lists);
  if (!converted) return converted;
  per_type.emplace(std::string(group), converted.value());
  return converted;
}

}  // namespace tessery
