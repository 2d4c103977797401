/*
 * Checks the permission catalogue built by build_permission_manifests against fixed expectations.
 * These cover the twelve group prefixes and their order, per-group and overall counts, and the
 * spelling of identifiers and commands. They also check that every bundle member resolves through
 * expand_permission, that each command has its allow/deny pair, and the exact contents of chosen
 * file-group permissions, bundles and default bundles. Every test reads one shared catalogue
 * through manifests(), so no test depends on another having run first. Two helpers derive a
 * group's command set from its deny lists and pull pattern strings out of JSON scope values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/permissions/permission_manifest.h"

namespace tessery {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Builds the catalogue on the first call and keeps it in a function-local static, which C++
// initialises once even across threads; every test then reads the same map.
const ManifestMap& manifests() {
  static const ManifestMap map = build_permission_manifests();
  return map;
}

// The command names of a group: every permission that follows the command
// rule denies exactly one, and no other permission denies anything.
std::set<std::string> group_commands(const PermissionManifest& m) {
  // The set drops duplicates, so size() counts distinct commands; in core:event, for example,
  // eight permissions yield four commands.
  std::set<std::string> out;
  for (const auto& [id, p] : m.permissions)
    out.insert(p.denied_commands.begin(), p.denied_commands.end());
  return out;
}

// Collects the string under member from each allowed scope value, in stored order; a permission
// without scope values gives an empty vector, so tests can compare it against an expected list
// either way.
std::vector<std::string> patterns(const GroupPermission& p, const char* member) {
  std::vector<std::string> out;
  if (p.allowed_scope_values)
    for (const Json& v : *p.allowed_scope_values) out.push_back(v.at(member).get<std::string>());
  return out;
}

// The expected order is the byte-wise sorted order of the prefixes, with "core" ahead of every
// "core:..." entry because it is their prefix.
TEST(PermissionCatalogueTest, MapHoldsTheTwelveGroupsInOrder) {
  std::vector<std::string> prefixes;
  for (const auto& [prefix, m] : manifests()) prefixes.push_back(prefix);
  EXPECT_THAT(prefixes, ElementsAre("core", "core:app", "core:event", "core:image", "core:menu",
                                    "core:path", "core:resources", "core:tray", "core:webview",
                                    "core:window", "fs", "opener"));
}

// Columns are permissions, named bundles, default-bundle members and distinct commands. Most
// groups hold exactly one allow/deny pair per command, e.g. core:window has 156 = 2 × 78. fs has
// 140 permissions for 27 commands, so 86 lie outside the pair rule, and opener's 7 = 2 × 3 plus
// allow-default-urls. Only fs has named bundles.
TEST(PermissionCatalogueTest, EachGroupHasItsCounts) {
  struct Row {
    const char* prefix;
    std::size_t permissions, bundles, default_members, commands;
  } rows[] = {
      {"core", 0, 0, 9, 0},           {"core:app", 30, 0, 8, 15},
      {"core:event", 8, 0, 4, 4},     {"core:image", 10, 0, 5, 5},
      {"core:menu", 44, 0, 22, 22},   {"core:path", 16, 0, 8, 8},
      {"core:resources", 2, 0, 1, 1}, {"core:tray", 24, 0, 12, 12},
      {"core:webview", 36, 0, 4, 18}, {"core:window", 156, 0, 28, 78},
      {"fs", 140, 151, 3, 27},        {"opener", 7, 0, 3, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.prefix);
    const PermissionManifest& m = manifests().at(row.prefix);
    EXPECT_EQ(m.permissions.size(), row.permissions);
    EXPECT_EQ(m.bundles.size(), row.bundles);
    EXPECT_EQ(m.default_bundle.members.size(), row.default_members);
    EXPECT_EQ(group_commands(m).size(), row.commands);
  }
}

// Sums the per-group counts and adds scope-value counts. Each group contributes its default bundle
// plus its named ones, so bundles = 12 + 151 = 163; commands = 15+4+5+22+8+1+12+18+78+27+3 = 193.
TEST(PermissionCatalogueTest, TotalsAcrossAllGroups) {
  std::size_t permissions = 0, bundles = 0, default_members = 0, commands = 0;
  std::size_t path_values = 0, url_values = 0, scope_permissions = 0;
  for (const auto& [prefix, m] : manifests()) {
    permissions += m.permissions.size();
    bundles += 1 + m.bundles.size();
    default_members += m.default_bundle.members.size();
    commands += group_commands(m).size();
    for (const auto& [id, p] : m.permissions) {
      if (!p.allowed_scope_values) continue;
      ++scope_permissions;
      for (const Json& v : *p.allowed_scope_values) {
        // contains returns a bool that adds as 0 or 1. RecordsAreWellFormed requires each value to
        // hold exactly one member, so 149 is the number of scope values: opener's four URLs plus
        // 145 paths across the other 75 scope permissions, all in fs.
        path_values += v.contains("path");
        url_values += v.contains("url");
      }
    }
  }
  EXPECT_EQ(manifests().size(), 12u);
  EXPECT_EQ(permissions, 473u);
  EXPECT_EQ(bundles, 163u);
  EXPECT_EQ(default_members, 107u);
  EXPECT_EQ(commands, 193u);
  EXPECT_EQ(path_values + url_values, 149u);
  EXPECT_EQ(path_values, 145u);
  EXPECT_EQ(url_values, 4u);
  EXPECT_EQ(scope_permissions, 76u);
}

// Identifiers are lowercase words joined by '-' (allow-set-always-on-top) and commands are joined
// by '_' (set_always_on_top). The name "default" is reserved for each group's default bundle, and
// no record carries denied scope values.
TEST(PermissionCatalogueTest, RecordsAreWellFormed) {
  const std::regex identifier("[a-z]+(-[a-z]+)*");
  const std::regex command("[a-z]+(_[a-z]+)*");
  for (const auto& [prefix, m] : manifests()) {
    SCOPED_TRACE(prefix);
    EXPECT_EQ(m.default_bundle.identifier, "default");
    EXPECT_FALSE(m.permissions.contains("default"));
    EXPECT_FALSE(m.bundles.contains("default"));
    for (const auto& [key, p] : m.permissions) {
      SCOPED_TRACE(key);
      EXPECT_EQ(p.identifier, key);
      EXPECT_TRUE(std::regex_match(key, identifier));
      EXPECT_FALSE(p.denied_scope_values.has_value());
      EXPECT_FALSE(m.bundles.contains(key)) << "a permission and a bundle share a name";
      // Only two command entries break the '_' form: scope-app-index and scope-app-recursive,
      // which fs lists among the commands of create-app-specific-dirs and
      // read-app-specific-dirs-recursive.
      for (const auto* list : {&p.allowed_commands, &p.denied_commands})
        for (const std::string& c : *list)
          EXPECT_TRUE(std::regex_match(c, command) || c == "scope-app-index" ||
                      c == "scope-app-recursive")
              << c;
      if (p.allowed_scope_values) {
        // Scope values are one-member JSON objects keyed by url in opener and by path in fs, and
        // no other group may carry them.
        const char* member = prefix == "opener" ? "url" : "path";
        EXPECT_TRUE(prefix == "fs" || prefix == "opener");
        for (const Json& v : *p.allowed_scope_values) {
          EXPECT_TRUE(v.is_object() && v.size() == 1 && v.contains(member) &&
                      v.at(member).is_string())
              << v.dump();
        }
      }
    }
    for (const auto& [key, b] : m.bundles) EXPECT_EQ(b.identifier, key);
  }
}

// Every bundle member, with or without a group prefix, names an entry that
// exists, so no typo hides a permission.
TEST(PermissionCatalogueTest, EveryBundleMemberResolves) {
  for (const auto& [prefix, m] : manifests()) {
    // The default bundle is checked together with the named ones, since its members can also
    // contain typos.
    std::vector<const PermissionBundle*> all{&m.default_bundle};
    for (const auto& [key, b] : m.bundles) all.push_back(&b);
    for (const PermissionBundle* b : all) {
      for (const std::string& member : b->members) {
        SCOPED_TRACE(prefix + " " + b->identifier + " " + member);
        // A member without ':' is local and gets its group's prefix, e.g. read-all in fs becomes
        // fs:read-all, while core's members such as core:path:default already carry theirs.
        Result<std::vector<ExpandedPermission>> r = expand_permission(
            manifests(), member.find(':') == std::string::npos ? prefix + ":" + member : member);
        // error() is read only when the result failed.
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
      }
    }
  }
}

// Outside the listed exceptions, each command c has exactly the pair
// allow-c / deny-c, each naming c alone and carrying no scope values.
TEST(PermissionCatalogueTest, CommandRuleAndItsExceptions) {
  // These two allow permissions name extra commands besides their own: allow-write-file also
  // allows open and write, and allow-read-text-file-lines also allows read_text_file_lines_next.
  // Their deny partners still name one command each.
  const std::set<std::string> widened = {"allow-read-text-file-lines", "allow-write-file"};
  std::size_t rule_permissions = 0;
  for (const auto& [prefix, m] : manifests()) {
    SCOPED_TRACE(prefix);
    for (const std::string& c : group_commands(m)) {
      SCOPED_TRACE(c);
      // Both halves are looked up by derived name, so a command found in a deny list must also
      // have its allow partner present.
      const GroupPermission& allow = m.permissions.at(allow_identifier(c));
      const GroupPermission& deny = m.permissions.at(deny_identifier(c));
      if (!widened.contains(allow.identifier)) {
        EXPECT_THAT(allow.allowed_commands, ElementsAre(c));
      }
      EXPECT_THAT(allow.denied_commands, IsEmpty());
      EXPECT_THAT(deny.allowed_commands, IsEmpty());
      EXPECT_THAT(deny.denied_commands, ElementsAre(c));
      // Neither half of a pair carries scope values, so opener's URLs and fs's paths live only in
      // permissions outside the rule.
      EXPECT_FALSE(allow.allowed_scope_values || deny.allowed_scope_values);
      rule_permissions += 2;
    }
  }
  // Every command produced one pair, so 386 of the 473 permissions follow the rule; the other 87
  // are fs's 86 plus opener's allow-default-urls.
  EXPECT_EQ(rule_permissions, 2 * 193u);
  EXPECT_EQ(allow_identifier("set_always_on_top"), "allow-set-always-on-top");
  EXPECT_EQ(deny_identifier("set_always_on_top"), "deny-set-always-on-top");

  const PermissionManifest& fs = manifests().at("fs");
  EXPECT_THAT(fs.permissions.at("allow-write-file").allowed_commands,
              ElementsAre("write_file", "open", "write"));
  EXPECT_THAT(fs.permissions.at("deny-write-file").denied_commands, ElementsAre("write_file"));
  EXPECT_THAT(fs.permissions.at("allow-read-text-file-lines").allowed_commands,
              ElementsAre("read_text_file_lines", "read_text_file_lines_next"));
  EXPECT_THAT(fs.permissions.at("deny-read-text-file-lines").denied_commands,
              ElementsAre("read_text_file_lines"));
  // read_text_file_lines_next has a pair of its own, so allowing it alone does not pull in
  // read_text_file_lines.
  EXPECT_THAT(fs.permissions.at("allow-read-text-file-lines-next").allowed_commands,
              ElementsAre("read_text_file_lines_next"));
}

// Covers fs permissions that grant several commands and no scope. ElementsAreArray compares
// position by position, so the listed order matters. read-all equals read-dirs and read-files
// together plus watch and unwatch, and write-all is write-files plus mkdir. scope and the two
// deny-webview-data entries name no commands.
TEST(PermissionCatalogueTest, FurtherFilePermissions) {
  const PermissionManifest& fs = manifests().at("fs");
  struct Row {
    const char* id;
    std::vector<std::string> commands;
  } rows[] = {
      {"read-all",
       {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch",
        "unwatch"}},
      {"read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}},
      {"read-files",
       {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"}},
      {"read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}},
      {"write-all",
       {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
        "write_file", "write_text_file"}},
      {"write-files",
       {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file",
        "write_text_file"}},
      {"create-app-specific-dirs", {"mkdir", "scope-app-index"}},
      {"read-app-specific-dirs-recursive",
       {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "exists", "scope-app-recursive"}},
      {"scope", {}},
      {"deny-webview-data-linux", {}},
      {"deny-webview-data-windows", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    const GroupPermission& p = fs.permissions.at(row.id);
    EXPECT_THAT(p.allowed_commands, ElementsAreArray(row.commands));
    EXPECT_THAT(p.denied_commands, IsEmpty());
    EXPECT_FALSE(p.allowed_scope_values.has_value());
  }
}

TEST(PermissionCatalogueTest, ScopePermissionsAndBundlesOfTheFileGroup) {
  const PermissionManifest& fs = manifests().at("fs");
  struct Row {
    const char* id;
    std::vector<std::string> patterns;
  } rows[] = {
      {"scope-appdata", {"$APPDATA", "$APPDATA/*"}},
      {"scope-temp-recursive", {"$TEMP", "$TEMP/**"}},
      {"scope-video-index", {"$VIDEO"}},
      {"scope-applocaldata-recursive", {"$APPLOCALDATA", "$APPLOCALDATA/**"}},
      {"scope-app-index", {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}},
      {"scope-app",
       {"$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA", "$APPLOCALDATA/*",
        "$APPCACHE", "$APPCACHE/*", "$APPLOG", "$APPLOG/*"}},
      {"scope-app-recursive",
       {"$APPCONFIG", "$APPCONFIG/**", "$APPDATA", "$APPDATA/**", "$APPLOCALDATA",
        "$APPLOCALDATA/**", "$APPCACHE", "$APPCACHE/**", "$APPLOG", "$APPLOG/**"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    const GroupPermission& p = fs.permissions.at(row.id);
    EXPECT_THAT(patterns(p, "path"), ElementsAreArray(row.patterns));
    EXPECT_THAT(p.allowed_commands, IsEmpty());
    EXPECT_THAT(p.denied_commands, IsEmpty());
  }

  // Each bundle pairs a command permission with a scope permission, in that order, and no bundle
  // name is also a permission name. deny-default pairs the two deny-webview-data permissions and
  // is itself a member of the fs default bundle.
  struct BundleRow {
    const char* id;
    const char* first;
    const char* second;
  } bundles[] = {
      {"allow-appdata-read", "read-all", "scope-appdata"},
      {"allow-home-meta", "read-meta", "scope-home-index"},
      {"allow-exe-meta-recursive", "read-meta", "scope-exe-recursive"},
      {"allow-temp-read-recursive", "read-all", "scope-temp-recursive"},
      {"allow-app-write", "write-all", "scope-app"},
      {"allow-video-write-recursive", "write-all", "scope-video-recursive"},
      {"deny-default", "deny-webview-data-linux", "deny-webview-data-windows"},
  };
  for (const BundleRow& row : bundles) {
    SCOPED_TRACE(row.id);
    EXPECT_FALSE(fs.permissions.contains(row.id));
    EXPECT_THAT(fs.bundles.at(row.id).members, ElementsAre(row.first, row.second));
  }
}

// core owns no permissions, and its default only lists other groups' defaults, fully prefixed. The
// other defaults name local entries, including a bundle (fs's deny-default) and a scope-only
// permission (opener's allow-default-urls).
TEST(PermissionCatalogueTest, DefaultBundlesSpelledOut) {
  struct Row {
    const char* prefix;
    std::vector<std::string> members;
  } rows[] = {
      {"core",
       {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
        "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
        "core:tray:default"}},
      {"core:app",
       {"allow-version", "allow-name", "allow-host-version", "allow-identifier",
        "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
        "allow-supports-multiple-windows"}},
      {"core:event", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
      {"core:webview",
       {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
        "allow-internal-toggle-devtools"}},
      {"fs", {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}},
      {"opener", {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.prefix);
    EXPECT_THAT(manifests().at(row.prefix).default_bundle.members, ElementsAreArray(row.members));
  }
  // These groups allow every one of their commands by default.
  for (const char* prefix : {"core:menu", "core:tray", "core:image", "core:path"}) {
    SCOPED_TRACE(prefix);
    const PermissionManifest& m = manifests().at(prefix);
    std::set<std::string> allowed;
    // at() is used without a prefix, so every default member of these groups must be a local
    // permission. The union of their allowed commands must equal the group's command set, matching
    // the 22, 12, 5 and 8 members counted earlier.
    for (const std::string& id : m.default_bundle.members)
      for (const std::string& c : m.permissions.at(id).allowed_commands) allowed.insert(c);
    EXPECT_EQ(allowed, group_commands(m));
  }
  const PermissionManifest& window = manifests().at("core:window");
  EXPECT_EQ(window.default_bundle.members.front(), "allow-get-all-windows");
  EXPECT_EQ(window.default_bundle.members.back(), "allow-internal-toggle-maximize");
  // Only the ends of core:window's default are pinned. Building a set and still finding 28 entries
  // shows that no member is listed twice.
  EXPECT_EQ(std::set<std::string>(window.default_bundle.members.begin(),
                                  window.default_bundle.members.end())
                .size(),
            28u);
}

TEST(PermissionCatalogueTest, OpenerDefaultUrls) {
  // This is opener's only scope permission: four URL patterns and no commands.
  const GroupPermission& urls = manifests().at("opener").permissions.at("allow-default-urls");
  EXPECT_THAT(patterns(urls, "url"), ElementsAre("mailto:*", "tel:*", "http://*", "https://*"));
  EXPECT_THAT(urls.allowed_commands, IsEmpty());
  EXPECT_TRUE(manifests().contains("core:tray"));
  // core holds no permissions or bundles of its own; it only aggregates through its default.
  EXPECT_THAT(manifests().at("core").permissions, IsEmpty());
  EXPECT_THAT(manifests().at("core").bundles, IsEmpty());
}

}  // namespace
}  // namespace tessery
