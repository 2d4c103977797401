/*
 * Checks how permission identifiers expand through the manifest tables, and how a capability
 * resolves into a set of granted and refused command keys. Every test reads one shared manifest
 * map from manifests(). expand() flattens an expansion into plain strings so gmock matchers can
 * compare both content and order. app_set() resolves the application's capability once for the
 * ResolvedPermissionSetTest cases. Those cases check the key set, grant counts, scope ids and
 * group scopes, then hand-built capabilities with scoped bundles, denied commands and malformed
 * label patterns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/permissions/capability.h"
#include "core/permissions/permission_manifest.h"
#include "core/permissions/permission_set.h"

namespace tessery {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Builds the manifest map on the first call only. A function-local static is initialised once,
// even under concurrent calls, and it is const, so no test can alter what the others see.
const ManifestMap& manifests() {
  static const ManifestMap map = build_permission_manifests();
  return map;
}

// Flattened view of one expansion. Each vector keeps the order in which expand_permission returned
// permissions, so ElementsAre checks order as well as content.
struct Expanded {
  std::vector<std::string> permissions;  // "prefix:identifier"
  std::vector<std::string> allowed;
  std::vector<std::string> denied;
  std::vector<Json> scope_values;
  // Allowed-command counts summed per prefix. Several permissions reached through the same prefix
  // add their counts together into one entry.
  std::map<std::string, std::size_t> allowed_by_group;
};

// When expansion fails, this records a non-fatal failure and returns an empty Expanded. Later
// matchers then report mismatches instead of reading a value that is not there.
Expanded expand(const std::string& identifier) {
  Result<std::vector<ExpandedPermission>> r = expand_permission(manifests(), identifier);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  Expanded e;
  if (!r) return e;
  for (const ExpandedPermission& x : r.value()) {
    // Joins the prefix a permission was reached through with its own identifier. For example, "fs"
    // and "create-app-specific-dirs" give "fs:create-app-specific-dirs"; core groups carry
    // two-part prefixes such as "core:window".
    e.permissions.push_back(x.prefix + ":" + x.permission->identifier);
    e.allowed.insert(e.allowed.end(), x.permission->allowed_commands.begin(),
                     x.permission->allowed_commands.end());
    e.denied.insert(e.denied.end(), x.permission->denied_commands.begin(),
                    x.permission->denied_commands.end());
    e.allowed_by_group[x.prefix] += x.permission->allowed_commands.size();
    // Scope values are optional per permission, and a permission without them adds nothing. That
    // is why scope_values stays empty for fs:default.
    if (x.permission->allowed_scope_values)
      e.scope_values.insert(e.scope_values.end(), x.permission->allowed_scope_values->begin(),
                            x.permission->allowed_scope_values->end());
  }
  return e;
}

// The allowed commands of the four permissions are concatenated in expansion order, so
// scope-app-index follows mkdir and scope-app-recursive ends the list. The two deny-webview
// permissions are listed but add no commands, allowed or denied.
TEST(PermissionExpansionTest, FileDefault) {
  Expanded e = expand("fs:default");
  EXPECT_THAT(e.permissions,
              ElementsAre("fs:create-app-specific-dirs", "fs:read-app-specific-dirs-recursive",
                          "fs:deny-webview-data-linux", "fs:deny-webview-data-windows"));
  EXPECT_THAT(e.allowed, ElementsAre("mkdir", "scope-app-index", "read_dir", "read_file",
                                     "read_text_file", "read_text_file_lines",
                                     "read_text_file_lines_next", "exists", "scope-app-recursive"));
  EXPECT_THAT(e.denied, IsEmpty());
  EXPECT_THAT(e.scope_values, IsEmpty());
}

// A bundle whose members carry no commands still expands to those two members, and nothing else.
TEST(PermissionExpansionTest, DenyDefaultAddsNothing) {
  Expanded e = expand("fs:deny-default");
  EXPECT_EQ(e.permissions.size(), 2u);
  EXPECT_THAT(e.allowed, IsEmpty());
  EXPECT_THAT(e.denied, IsEmpty());
  EXPECT_THAT(e.scope_values, IsEmpty());
}

TEST(PermissionExpansionTest, OpenerDefault) {
  Expanded e = expand("opener:default");
  EXPECT_THAT(e.allowed, ElementsAre("open_url", "reveal_item_in_dir"));
  EXPECT_THAT(e.scope_values, ElementsAre(Json{{"url", "mailto:*"}}, Json{{"url", "tel:*"}},
                                          Json{{"url", "http://*"}}, Json{{"url", "https://*"}}));
}

// The expected counts sum to 8+4+5+22+8+1+12+4+28 = 92, which the total is checked against again
// below.
TEST(PermissionExpansionTest, CoreDefaultGathersTheNineGroupsInOrder) {
  Expanded e = expand("core:default");
  const std::map<std::string, std::size_t> expected = {
      {"core:app", 8},   {"core:event", 4},   {"core:image", 5},
      {"core:menu", 22}, {"core:path", 8},    {"core:resources", 1},
      {"core:tray", 12}, {"core:webview", 4}, {"core:window", 28},
  };
  // allowed_by_group is a std::map, so this comparison checks only the counts, keyed
  // alphabetically. Bundle order is checked separately through the first and last permission
  // names.
  EXPECT_EQ(e.allowed_by_group, expected);
  EXPECT_EQ(e.allowed.size(), 92u);
  EXPECT_THAT(e.denied, IsEmpty());
  // Group order follows the core default bundle: path first, tray last.
  EXPECT_EQ(e.permissions.front(), "core:path:allow-resolve-directory");
  EXPECT_EQ(e.permissions.back(), "core:tray:allow-set-show-menu-on-left-click");
}

// A full identifier naming one permission expands to exactly that permission.
// fs:allow-appdata-read, however, is itself a bundle, and expands to read-all and scope-appdata.
TEST(PermissionExpansionTest, SinglePermissionStandsForItself) {
  EXPECT_THAT(expand("core:window:allow-set-always-on-top").allowed,
              ElementsAre("set_always_on_top"));
  EXPECT_THAT(expand("fs:allow-appdata-read").permissions,
              ElementsAre("fs:read-all", "fs:scope-appdata"));
}

TEST(PermissionExpansionTest, UnknownNamesAndCyclesFail) {
  // Group g's default bundle names a, a names b, and b names g:a again. Expansion can only leave
  // the loop a → b → a by hitting the nesting limit, which the last row expects.
  ManifestMap cyclic;
  cyclic["g"].default_bundle = {"default", {"a"}};
  cyclic["g"].bundles["a"] = {"a", {"b"}};
  cyclic["g"].bundles["b"] = {"b", {"g:a"}};
  struct Row {
    const ManifestMap* map;
    const char* identifier;
    const char* message;
  } rows[] = {
      {&manifests(), "allow-exists", "permission allow-exists names no group"},
      {&manifests(), "nothing:default", "unknown permission group nothing in nothing:default"},
      {&manifests(), "fs:allow-teleport", "unknown permission fs:allow-teleport"},
      {&manifests(), "core:window:allow-exists", "unknown permission core:window:allow-exists"},
      {&cyclic, "g:default", "permission bundles nest too deeply"},
  };
  // StartsWith lets each error carry further detail after the fixed text checked here.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.identifier);
    Result<std::vector<ExpandedPermission>> r = expand_permission(*row.map, row.identifier);
    ASSERT_FALSE(r.ok());
    EXPECT_THAT(r.error().message, testing::StartsWith(row.message));
  }
}

// The application's set, resolved once for the tests below.
const PermissionSet& app_set() {
  // An immediately invoked lambda resolves the set once. On failure it records a test failure and
  // falls back to an empty PermissionSet, so each dependent test fails on its own checks rather
  // than crashing.
  static const PermissionSet set = [] {
    Result<PermissionSet> r = resolve_capability(manifests(), app_capability());
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return r.ok() ? std::move(r).value() : PermissionSet{};
  }();
  return set;
}

// Builds keys in the form plugin:<group>|<operation>, the form granted is keyed by. For example,
// keys_of("fs", {"mkdir"}) gives "plugin:fs|mkdir".
std::vector<std::string> keys_of(const std::string& group,
                                 std::initializer_list<const char*> operations) {
  std::vector<std::string> out;
  for (const char* op : operations) out.push_back("plugin:" + group + "|" + op);
  return out;
}

TEST(ResolvedPermissionSetTest, GrantedKeysAreExactlyTheApplicationsCommands) {
  std::vector<std::string> expected;
  auto add = [&](const std::vector<std::string>& keys) {
    expected.insert(expected.end(), keys.begin(), keys.end());
  };
  add(keys_of("app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                      "supports_multiple_windows", "host_version", "version"}));
  add(keys_of("event", {"emit", "emit_to", "listen", "unlisten"}));
  add(keys_of("fs", {"exists", "mkdir", "read_dir", "read_file", "read_text_file",
                     "read_text_file_lines", "read_text_file_lines_next", "scope-app-index",
                     "scope-app-recursive", "write_text_file"}));
  add(keys_of("image", {"from_bytes", "from_path", "new", "rgba", "size"}));
  add(keys_of("menu", {"append",
                       "create_default",
                       "get",
                       "insert",
                       "is_checked",
                       "is_enabled",
                       "items",
                       "new",
                       "popup",
                       "prepend",
                       "remove",
                       "remove_at",
                       "set_accelerator",
                       "set_as_app_menu",
                       "set_as_help_menu_for_nsapp",
                       "set_as_window_menu",
                       "set_as_windows_menu_for_nsapp",
                       "set_checked",
                       "set_enabled",
                       "set_icon",
                       "set_text",
                       "text"}));
  add(keys_of("opener", {"open_path", "open_url", "reveal_item_in_dir"}));
  add(keys_of("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                       "resolve", "resolve_directory"}));
  add(keys_of("resources", {"close"}));
  add(keys_of("tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                       "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                       "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}));
  add(keys_of("webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position",
                          "webview_size"}));
  add(keys_of("window", {"activity_name",
                         "available_monitors",
                         "close",
                         "current_monitor",
                         "cursor_position",
                         "destroy",
                         "get_all_windows",
                         "inner_position",
                         "inner_size",
                         "internal_toggle_maximize",
                         "is_always_on_top",
                         "is_closable",
                         "is_decorated",
                         "is_enabled",
                         "is_focused",
                         "is_fullscreen",
                         "is_maximizable",
                         "is_maximized",
                         "is_minimizable",
                         "is_minimized",
                         "is_resizable",
                         "is_visible",
                         "monitor_from_point",
                         "outer_position",
                         "outer_size",
                         "primary_monitor",
                         "scale_factor",
                         "scene_identifier",
                         "set_always_on_top",
                         "theme",
                         "title"}));
  // actual is collected in the iteration order of granted, and ElementsAreArray compares by
  // position. So granted is expected to hand out its keys in sorted order.
  std::sort(expected.begin(), expected.end());
  // Guards the hand-written list itself: 8+4+10+5+22+3+8+1+12+4+31 = 108.
  ASSERT_EQ(expected.size(), 108u);

  std::vector<std::string> actual;
  std::size_t grants = 0;
  for (const auto& [key, list] : app_set().granted) {
    actual.push_back(key);
    grants += list.size();
    for (const CommandGrant& g : list) {
      SCOPED_TRACE(key);
      EXPECT_EQ(g.origin, CommandGrant::Origin::Local);
      EXPECT_FALSE(g.remote_url.has_value());
      ASSERT_EQ(g.window_patterns.size(), 1u);
      EXPECT_EQ(g.window_patterns[0].text(), "main");
      EXPECT_THAT(g.webview_patterns, IsEmpty());
    }
  }
  EXPECT_THAT(actual, ElementsAreArray(expected));
  // 111 grants over 108 keys means three keys hold two grants each. These are fs exists,
  // read_text_file and mkdir, as the next test lists: each permission that reaches a command adds
  // its own grant.
  EXPECT_EQ(grants, 111u);
  EXPECT_THAT(app_set().refused, IsEmpty());
  EXPECT_FALSE(app_set().app_acl_present);
}

// For each key, lists the scope id of every grant in grant order, with nullopt for an unscoped
// grant. For example, fs|exists holds an unscoped grant first and a grant under scope 4 second.
TEST(ResolvedPermissionSetTest, TellingRowsKeepGrantOrderAndScopeIds) {
  using Ids = std::vector<std::optional<ScopeId>>;
  const std::map<std::string, Ids> rows = {
      {"plugin:fs|exists", {std::nullopt, 4}},
      {"plugin:fs|read_text_file", {std::nullopt, 2}},
      {"plugin:fs|mkdir", {std::nullopt, 5}},
      {"plugin:fs|write_text_file", {3}},
      {"plugin:opener|open_path", {1}},
      {"plugin:opener|open_url", {std::nullopt}},
      {"plugin:window|set_always_on_top", {std::nullopt}},
      {"plugin:window|destroy", {std::nullopt}},
      {"plugin:event|listen", {std::nullopt}},
      {"plugin:event|unlisten", {std::nullopt}},
  };
  for (const auto& [key, ids] : rows) {
    SCOPED_TRACE(key);
    const std::vector<CommandGrant>* grants = app_set().granted_for(key);
    ASSERT_NE(grants, nullptr);
    Ids actual;
    for (const CommandGrant& g : *grants) actual.push_back(g.scope_id);
    EXPECT_EQ(actual, ids);
  }
  // No other grant carries a scope id.
  std::size_t scoped = 0;
  for (const auto& [key, list] : app_set().granted)
    for (const CommandGrant& g : list) scoped += g.scope_id.has_value();
  // The rows above hold ids 4, 2, 5, 3 and 1, five in all, so this total holds only if no other
  // grant is scoped.
  EXPECT_EQ(scoped, 5u);
}

TEST(ResolvedPermissionSetTest, Scopes) {
  // Ids start at 1 with no gaps, so iterating scopes_by_id in key order sees 1 to 5. Each of those
  // scopes allows every path and denies none.
  ASSERT_EQ(app_set().scopes_by_id.size(), 5u);
  ScopeId expected_id = 1;
  for (const auto& [id, lists] : app_set().scopes_by_id) {
    EXPECT_EQ(id, expected_id++);
    EXPECT_THAT(lists.allow, ElementsAre(Json{{"path", "**"}}));
    EXPECT_THAT(lists.deny, IsEmpty());
  }
  // Group scopes are kept apart from per-grant scopes. fs has an entry with empty lists, opener
  // holds the url patterns its default bundle brought, and the app ACL group has no entry.
  ASSERT_EQ(app_set().scopes_by_group.size(), 2u);
  const ScopeLists* fs = app_set().group_scope("fs");
  ASSERT_NE(fs, nullptr);
  EXPECT_THAT(fs->allow, IsEmpty());
  EXPECT_THAT(fs->deny, IsEmpty());
  const ScopeLists* opener = app_set().group_scope("opener");
  ASSERT_NE(opener, nullptr);
  EXPECT_THAT(opener->allow, ElementsAre(Json{{"url", "mailto:*"}}, Json{{"url", "tel:*"}},
                                         Json{{"url", "http://*"}}, Json{{"url", "https://*"}}));
  EXPECT_THAT(opener->deny, IsEmpty());
  EXPECT_EQ(app_set().group_scope(kAppAclGroup), nullptr);
}

// A scope given with a bundle goes to each command-bearing permission it
// reaches, under a fresh id each; the bundle's scope permissions feed the
// group scope instead.
TEST(ResolvedPermissionSetTest, ScopedBundleAndDeniedCommands) {
  Capability c;
  c.windows = {"main", "aux-*"};
  c.permissions = {
      {"fs:allow-appdata-read", ScopeLists{{Json{{"path", "/data/**"}}}, {}}},
      {"fs:deny-remove", std::nullopt},
      {"fs:allow-write-file", ScopeLists{{}, {Json{{"path", "/etc/**"}}}}},
  };
  Result<PermissionSet> r = resolve_capability(manifests(), c);
  ASSERT_TRUE(r.ok()) << r.error().message;
  const PermissionSet& set = r.value();
  EXPECT_EQ(set.granted.size(), 16u);  // read-all's fourteen, then write_file and write
  // Ids follow the order of the capability's permissions: the read bundle's permission takes id 1
  // and allow-write-file takes id 2.
  EXPECT_EQ(set.granted_for("plugin:fs|read_dir")->front().scope_id, 1u);
  EXPECT_EQ(set.granted_for("plugin:fs|write")->front().scope_id, 2u);
  // fs|open is granted once per permission that reaches it. Each grant carries both window
  // patterns of the capability.
  EXPECT_EQ(set.granted_for("plugin:fs|open")->size(), 2u);  // from read-all and write-file
  EXPECT_EQ(set.granted_for("plugin:fs|open")->back().window_patterns.size(), 2u);
  // The deny entry is given without scope lists, so its refused grant for remove has no scope id.
  ASSERT_NE(set.refused_for("plugin:fs|remove"), nullptr);
  EXPECT_FALSE(set.refused_for("plugin:fs|remove")->front().scope_id.has_value());
  EXPECT_EQ(set.scopes_by_id.size(), 2u);
  // Id 2 keeps the deny list that was supplied with allow-write-file.
  EXPECT_THAT(set.scopes_by_id.at(2).deny, ElementsAre(Json{{"path", "/etc/**"}}));
  EXPECT_THAT(set.group_scope("fs")->allow,
              ElementsAre(Json{{"path", "$APPDATA"}}, Json{{"path", "$APPDATA/*"}}));
}

// Each capability differs from the application's in one field, so each failure comes from that
// field alone: a "**" inside a label, an unclosed bracket in a webview label, or an unknown
// permission.
TEST(ResolvedPermissionSetTest, BadCapabilitiesFail) {
  Capability bad_window = app_capability();
  bad_window.windows = {"ma**in"};
  Capability bad_webview = app_capability();
  bad_webview.webviews = {"[main"};
  Capability unknown = app_capability();
  unknown.permissions.push_back({"fs:allow-everything", std::nullopt});
  for (const Capability* c : {&bad_window, &bad_webview, &unknown}) {
    Result<PermissionSet> r = resolve_capability(manifests(), *c);
    EXPECT_FALSE(r.ok());
  }
  // Position 2 is the zero-based offset of the first '*' in "ma**in".
  EXPECT_EQ(resolve_capability(manifests(), bad_window).error().message,
            "invalid label pattern ma**in: \"**\" must be a whole path component at position 2");
}

// Only a "core:" prefix is stripped; plugin prefixes pass through unchanged.
TEST(ResolvedPermissionSetTest, GroupNamesDropTheCorePrefix) {
  EXPECT_EQ(group_name_of_prefix("core:window"), "window");
  EXPECT_EQ(group_name_of_prefix("fs"), "fs");
  EXPECT_EQ(group_name_of_prefix("opener"), "opener");
}

}  // namespace
}  // namespace tessery
