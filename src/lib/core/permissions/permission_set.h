// The application's capability resolved against the permission manifests:
// which command keys are granted (or refused) to which windows, webviews and
// origins, and the scope values the file and opener operations test against.
//
// Built once on the context thread, then moved into the `CommandAuthority`
// and never changed; read from any thread afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/permissions/glob.h"

namespace tessery {

using Json = nlohmann::json;
using ScopeId = std::uint64_t;

// Where a request comes from: the application's own pages, or any other page
// with its origin URL. Made per request from the local-origin test.
struct RequestOrigin {
  enum class Kind { Local, Remote };
  Kind kind = Kind::Local;
  std::string url;  // Remote only

  static RequestOrigin local() { return {Kind::Local, {}}; }
  static RequestOrigin remote(std::string url) { return {Kind::Remote, std::move(url)}; }
  bool is_local() const { return kind == Kind::Local; }
};

// One grant of one command key.
struct CommandGrant {
  enum class Origin { Local, Remote };
  Origin origin = Origin::Local;
  // Remote only: matched against the request's whole origin URL with the
  // plain glob options.
  std::optional<GlobPattern> remote_url;
  // Matched against the window label and the webview label; either list
  // matching suffices.
  std::vector<GlobPattern> window_patterns;
  std::vector<GlobPattern> webview_patterns;
  // A key of `PermissionSet::scopes_by_id`, when the grant carries a scope.
  std::optional<ScopeId> scope_id;

  // The origin test alone: Local grants match only local requests, Remote
  // grants only remote requests whose URL their pattern matches.
  bool matches_origin(const RequestOrigin& request) const;
  // The label test alone: a webview pattern or a window pattern matches.
  bool matches_labels(std::string_view window, std::string_view webview) const;
};

// The allow and deny values of one scope, as JSON objects such as
// {"path": "**"} or {"url": "https://*"}. Operations convert them into their
// own entry types (see `CommandAuthority`).
struct ScopeLists {
  std::vector<Json> allow;
  std::vector<Json> deny;
};

// Command key ("plugin:" + group + "|" + operation) to its grants in grant
// order; a key present holds at least one grant.
using GrantTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

// The group name under which a bare command's application-level scope would
// be kept.
inline constexpr std::string_view kAppAclGroup = "__app-acl__";

struct PermissionSet {
  GrantTable granted;
  GrantTable refused;
  std::map<ScopeId, ScopeLists> scopes_by_id;
  std::map<std::string, ScopeLists, std::less<>> scopes_by_group;
  // The application declares permissions for its own bare commands.
  bool app_acl_present = false;

  // nullptr when the key is absent.
  const std::vector<CommandGrant>* granted_for(std::string_view key) const;
  const std::vector<CommandGrant>* refused_for(std::string_view key) const;
  const ScopeLists* scope(ScopeId id) const;
  const ScopeLists* group_scope(std::string_view group) const;
};

}  // namespace tessery
