/*
 * Builds the application's fixed capability and resolves a capability into a PermissionSet.
 * resolve_capability first compiles the window and webview label patterns, then expands each entry
 * through the manifests. A permission without commands feeds its group's scope lists. A
 * command-bearing permission adds one grant per command to the granted or refused table, keyed
 * "plugin:" + group + "|" + command.
 */
#include "core/permissions/capability.h"

namespace tessery {
namespace {

// A scope that allows every path: one allow value {"path": "**"} and no deny values.
ScopeLists any_path() { return ScopeLists{{Json{{"path", "**"}}}, {}}; }

Result<std::vector<GlobPattern>> compile_all(const std::vector<std::string>& patterns) {
  std::vector<GlobPattern> out;
  out.reserve(patterns.size());
  for (const std::string& text : patterns) {
    Result<GlobPattern> p = GlobPattern::compile(text);
    // Stops at the first pattern that fails to compile and puts the pattern's text in front of the
    // compiler's message.
    if (!p) return make_error("invalid label pattern " + text + ": " + p.error().message);
    out.push_back(std::move(p).value());
  }
  return out;
}

}  // namespace

Capability app_capability() {
  Capability c;
  c.permissions = {
      {"core:default", std::nullopt},
      {"core:window:allow-close", std::nullopt},
      {"core:window:allow-destroy", std::nullopt},
      {"core:window:allow-set-always-on-top", std::nullopt},
      {"opener:default", std::nullopt},
      {"opener:allow-open-path", any_path()},
      {"fs:default", std::nullopt},
      {"fs:allow-read-text-file", any_path()},
      {"fs:allow-write-text-file", any_path()},
      {"fs:allow-exists", any_path()},
      {"fs:allow-mkdir", any_path()},
  };
  c.windows = {"main"};
  return c;
}

std::string group_name_of_prefix(std::string_view prefix) {
  constexpr std::string_view kCore = "core:";
  if (prefix.starts_with(kCore)) prefix.remove_prefix(kCore.size());
  return std::string(prefix);
}

Result<PermissionSet> resolve_capability(const ManifestMap& manifests,
                                         const Capability& capability) {
  Result<std::vector<GlobPattern>> windows = compile_all(capability.windows);
  if (!windows) return windows.error();
  Result<std::vector<GlobPattern>> webviews = compile_all(capability.webviews);
  if (!webviews) return webviews.error();

  PermissionSet set;
  // Ids start at 1 and rise once per scoped command-bearing permission, so two such permissions
  // get 1 and 2.
  ScopeId next_scope_id = 1;

  for (const CapabilityEntry& entry : capability.permissions) {
    Result<std::vector<ExpandedPermission>> expanded =
        expand_permission(manifests, entry.identifier);
    if (!expanded) return expanded.error();

    for (const ExpandedPermission& reached : expanded.value()) {
      const GroupPermission& p = *reached.permission;
      const std::string group = group_name_of_prefix(reached.prefix);

      // A permission with neither allowed nor denied commands grants nothing; its values are
      // appended to the group's lists in expansion order.
      if (p.allowed_commands.empty() && p.denied_commands.empty()) {
        // Group-wide scope values; the entry is made even when there are none.
        ScopeLists& lists = set.scopes_by_group[group];
        if (p.allowed_scope_values)
          lists.allow.insert(lists.allow.end(), p.allowed_scope_values->begin(),
                             p.allowed_scope_values->end());
        if (p.denied_scope_values)
          lists.deny.insert(lists.deny.end(), p.denied_scope_values->begin(),
                            p.denied_scope_values->end());
        continue;
      }

      // A fresh id is taken for each reached permission, not for each entry, so an entry that
      // expands into several command-bearing permissions stores its scope once under each id.
      std::optional<ScopeId> scope_id;
      if (entry.scope) {
        scope_id = next_scope_id++;
        set.scopes_by_id.emplace(*scope_id, *entry.scope);
      }
      // Every grant made here is local-origin and carries the capability's whole compiled window
      // and webview pattern lists.
      const CommandGrant grant{CommandGrant::Origin::Local, std::nullopt, windows.value(),
                               webviews.value(), scope_id};
      for (const std::string& command : p.allowed_commands)
        set.granted["plugin:" + group + "|" + command].push_back(grant);
      for (const std::string& command : p.denied_commands)
        set.refused["plugin:" + group + "|" + command].push_back(grant);
    }
  }
  set.app_acl_present = false;  // the application has no manifest of its own
  return set;
}

}  // namespace tessery
