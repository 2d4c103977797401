// The one run-time keeper of the permission set. It decides whether a
// command is granted to the sending window for the sending page, and builds
// the command and global scopes that the file and opener operations test.
//
// Thread safety: every member function may be called from any thread. The
// tables never change; the scope caches fill under the authority's one
// mutex, which is held only for one lookup or one scope build.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "core/command.h"
#include "core/permissions/permission_manifest.h"
#include "core/permissions/permission_set.h"
#include "core/result.h"

namespace tessery {

// The internal channel group's fetch command, which is never tested.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__HOST_CHANNEL__|fetch";

// The grants a command carries to its operation, pointing into the
// authority's set.
using GrantList = std::vector<const CommandGrant*>;

// An operation's scope: allow and deny entries of its own type.
template <typename T>
struct ScopeEntries {
  std::vector<T> allow;
  std::vector<T> deny;
};

// Turns one JSON scope value into one entry, or fails with a message.
template <typename T>
using ScopeConverter = std::function<Result<T>(const Json&)>;

class CommandAuthority {
 public:
  // Takes both by value; the manifests are kept, never read again.
  CommandAuthority(ManifestMap manifests, PermissionSet set);

  CommandAuthority(const CommandAuthority&) = delete;
  CommandAuthority& operator=(const CommandAuthority&) = delete;

  // Member form of the free function, for callers that hold the authority.
  bool is_local_origin(std::string_view origin_url) const;

  // The lookup: nothing (std::nullopt) when a matching refused grant exists
  // or no granted grant matches; otherwise the matching grants in stored
  // order. The name is compared whole and case-sensitively.
  std::optional<GrantList> authorize_command(std::string_view command, std::string_view window,
                                             std::string_view webview,
                                             const RequestOrigin& origin) const;

  // The whole decision for one command: the lookup, then the refusal when the
  // permission test applies (a group command, an application-level ACL, or a
  // page that is not local; never the channel fetch command) and the lookup
  // gave nothing. Fails with "Command {name} not allowed by ACL"; otherwise
  // gives the grants to hand to the operation (empty for an untested bare
  // command).
  Result<GrantList> authorize(std::string_view command, std::string_view window,
                              std::string_view webview, const RequestOrigin& origin) const;

  // The command scope: the scope lists of every scope id the grants carry,
  // in grant order, converted with `convert`. The conversion of one id for
  // one entry type runs once and is cached; the converter must therefore give
  // the same entries every time for a type, and must not call back into the
  // authority. A failed conversion fails the call with
  // "error deserializing scope: " + the converter's message.
  // REQUIRES: every grant points into this authority's set.
  template <typename T>
  Result<ScopeEntries<T>> command_scope_for(const GrantList& grants,
                                            const ScopeConverter<T>& convert) const;

  // The global scope of a group ("fs", "opener"; "__app-acl__" for a bare
  // command), converted and cached the same way; a group without scope
  // lists gives two empty lists.
  template <typename T>
  Result<ScopeEntries<T>> global_scope_for(std::string_view group,
                                           const ScopeConverter<T>& convert) const;

  const PermissionSet& permission_set() const { return set_; }

 private:
  using Erased = std::shared_ptr<const void>;
  using ErasedConverter = std::function<Result<Erased>(const ScopeLists&)>;

  template <typename T>
  static ErasedConverter erase(const ScopeConverter<T>& convert);

  // Under the mutex: the cached entries of one id (or group) for one type,
  // converting them first if needed. nullptr result for an unknown id.
  Result<Erased> id_scope(ScopeId id, std::type_index type, const ErasedConverter& convert) const;
  Result<Erased> group_scope(std::string_view group, std::type_index type,
                             const ErasedConverter& convert) const;

  ManifestMap manifests_;
  PermissionSet set_;

  mutable std::mutex mutex_;
  // One slot per scope id, made at construction in ascending id order.
  mutable std::map<ScopeId, std::map<std::type_index, Erased>> id_cache_;
  mutable std::map<std::type_index, std::map<std::string, Erased, std::less<>>> group_cache_;
};

template <typename T>
CommandAuthority::ErasedConverter CommandAuthority::erase(const ScopeConverter<T>& convert) {
  return [&convert](const ScopeLists& lists) -> Result<Erased> {
    auto entries = std::make_shared<ScopeEntries<T>>();
    for (const auto* side : {&lists.allow, &lists.deny}) {
      auto& out = side == &lists.allow ? entries->allow : entries->deny;
      out.reserve(side->size());
      for (const Json& value : *side) {
        Result<T> entry = convert(value);
        if (!entry) return make_error("error deserializing scope: " + entry.error().message);
        out.push_back(std::move(entry).value());
      }
    }
    return Erased(std::move(entries));
  };
}

template <typename T>
Result<ScopeEntries<T>> CommandAuthority::command_scope_for(
    const GrantList& grants, const ScopeConverter<T>& convert) const {
  ScopeEntries<T> result;
  const ErasedConverter erased = erase(convert);
  for (const CommandGrant* grant : grants) {
    if (grant == nullptr || !grant->scope_id) continue;
    Result<Erased> cached = id_scope(*grant->scope_id, std::type_index(typeid(T)), erased);
    if (!cached) return cached.error();
    if (!cached.value()) continue;
    const auto& entries = *static_cast<const ScopeEntries<T>*>(cached.value().get());
    result.allow.insert(result.allow.end(), entries.allow.begin(), entries.allow.end());
    result.deny.insert(result.deny.end(), entries.deny.begin(), entries.deny.end());
  }
  return result;
}

template <typename T>
Result<ScopeEntries<T>> CommandAuthority::global_scope_for(std::string_view group,
                                                           const ScopeConverter<T>& convert) const {
  Result<Erased> cached = group_scope(group, std::type_index(typeid(T)), erase(convert));
  if (!cached) return cached.error();
  if (!cached.value()) return ScopeEntries<T>{};
  return *static_cast<const ScopeEntries<T>*>(cached.value().get());
}

}  // namespace tessery
