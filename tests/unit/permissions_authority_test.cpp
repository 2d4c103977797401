/*
 * Tests the command authority: the local-origin check, the split of "plugin:group|operation"
 * names, allow or refuse decisions against the application's permission set and against hand-made
 * sets, and how scope values reach callers through converters. app_authority builds the
 * application's authority once and shares it across tests, while ScopeHandOverTest builds a fresh
 * one for each test so conversion counts start at zero. A decision yields a list of grant pointers
 * into the stored set, which command_scope_for and global_scope_for then turn into typed allow and
 * deny entries, cached by entry type.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "context/app_context.h"
#include "core/permissions/command_authority.h"
#include "core/permissions/permission_authority.h"

namespace tessery {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The authority as the context builder makes it.
std::shared_ptr<CommandAuthority> make_app_authority() {
  // Built the same way the context builder builds it. A failed build is recorded as a test failure
  // and yields nullptr.
  Result<std::shared_ptr<CommandAuthority>> authority = make_command_authority();
  EXPECT_TRUE(authority.ok());
  return authority.ok() ? authority.value() : nullptr;
}

const CommandAuthority& app_authority() {
  // Built on first use and shared by every test in this file.
  static const std::shared_ptr<CommandAuthority> authority = make_app_authority();
  return *authority;
}

RequestOrigin origin_of(const std::string& url) {
  // Local URLs become a bare local origin; any other URL becomes a remote origin that keeps the
  // URL for pattern matching.
  return is_local_origin(url) ? RequestOrigin::local() : RequestOrigin::remote(url);
}

TEST(LocalOriginTest, OnlyThePageSchemeOnLocalhost) {
  struct Row {
    const char* url;
    bool local;
  } rows[] = {
      {"tessery://localhost", true},
      {"tessery://localhost/", true},
      {"tessery://localhost/index.html?x=1#top", true},
      {"tessery://localhost:8080", true},  // the port is not compared
      {"tessery://localhost:", true},
      {"TESSERY://localhost", true},  // schemes are case-blind
      {"tessery://user@localhost", true},
      {"tessery://LOCALHOST", false},  // a different opaque host
      {"tessery://localhost.example.com", false},
      {"tessery://localhost@example.com", false},
      {"tessery://127.0.0.1", false},
      {"tessery://[::1]", false},
      {"tessery://localhost:99999", false},
      {"tessery://localhost:80a", false},
      {"tessery:localhost", false},
      {"tessery:/localhost", false},
      {"https://localhost", false},  // no https twin of the page origin here
      {"http://localhost", false},
      {"https://tessery.localhost", false},
      {"ipc://localhost", false},
      {"https://example.com", false},
      {"null", false},
      {"", false},
      {"://localhost", false},
      {"1tessery://localhost", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(is_local_origin(row.url), row.local);
    EXPECT_EQ(app_authority().is_local_origin(row.url), row.local);
  }
}

// Only the exact lowercase prefix "plugin:" makes a group name. The group runs to the first '|',
// and the operation to the next '|', so "plugin:fs|exists|extra" splits as fs and exists.
TEST(CommandRouteTest, SplitsGroupAndOperation) {
  struct Row {
    const char* name;
    bool is_group;
    const char* group;
    const char* operation;
  } rows[] = {
      {"plugin:fs|exists", true, "fs", "exists"},
      {"plugin:fs|exists|extra", true, "fs", "exists"},
      {"plugin:fs", true, "fs", ""},
      {"plugin:fs|", true, "fs", ""},
      {"plugin:", true, "", ""},
      {"plugin:|x", true, "", "x"},
      {"plugin", false, "", ""},
      {"plugins|fs", false, "", ""},
      {"Plugin:fs|exists", false, "", ""},
      {"greet", false, "", ""},
      {"", false, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandRoute r = split_command_name(row.name);
    EXPECT_EQ(r.is_group, row.is_group);
    EXPECT_EQ(r.group, row.group);
    EXPECT_EQ(r.operation, row.operation);
  }
}

struct DecisionCase {
  const char* name;     // test name
  const char* command;  // whole name as sent
  const char* window;
  const char* webview;
  const char* origin;  // origin URL of the request
  // A count of zero is still an allow, as bare commands from the page show.
  int grants;          // number of grants passed on, or -1 for a refusal
};

void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

class CommandDecisionTest : public testing::TestWithParam<DecisionCase> {};

constexpr const char* kPage = "tessery://localhost";
constexpr const char* kElsewhere = "https://example.com";

TEST_P(CommandDecisionTest, DecidesAsTheSetSays) {
  const DecisionCase& c = GetParam();
  Result<GrantList> r =
      app_authority().authorize(c.command, c.window, c.webview, origin_of(c.origin));
  // A refusal must show in both entry points: authorize's error text and authorize_command's empty
  // optional.
  if (c.grants < 0) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Command " + std::string(c.command) + " not allowed by ACL");
    EXPECT_FALSE(app_authority()
                     .authorize_command(c.command, c.window, c.webview, origin_of(c.origin))
                     .has_value());
  } else {
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->size(), static_cast<std::size_t>(c.grants));
  }
}

// Authorization looks up the whole name, so "plugin:fs|exists|more" is refused even though it
// splits like an allowed one. Bare names, including "plugi" and "Plugin:fs|exists", pass from the
// page with zero grants but not from elsewhere. The host channel's fetch passes from anywhere with
// zero grants. Window labels match case-sensitively, port 5173 still counts as local, and "Main"
// as a webview label leaves the grant for window "main" in force.
INSTANTIATE_TEST_SUITE_P(
    AppPermissions, CommandDecisionTest,
    testing::Values(
        DecisionCase{"ExistsBothGrants", "plugin:fs|exists", "main", "main", kPage, 2},
        DecisionCase{"WriteTextFile", "plugin:fs|write_text_file", "main", "main", kPage, 1},
        DecisionCase{"OpenUrl", "plugin:opener|open_url", "main", "main", kPage, 1},
        DecisionCase{"SetAlwaysOnTop", "plugin:window|set_always_on_top", "main", "main", kPage, 1},
        DecisionCase{"SecondBarIsPartOfTheKey", "plugin:fs|exists|more", "main", "main", kPage, -1},
        DecisionCase{"UnknownGroup", "plugin:nothing|exists", "main", "main", kPage, -1},
        DecisionCase{"NoBar", "plugin:fs", "main", "main", kPage, -1},
        DecisionCase{"PrefixAlone", "plugin:", "main", "main", kPage, -1},
        DecisionCase{"GroupInCapitals", "plugin:FS|exists", "main", "main", kPage, -1},
        DecisionCase{"OperationInCapitals", "plugin:fs|Exists", "main", "main", kPage, -1},
        DecisionCase{"NotGrantedWindowCommand", "plugin:window|set_title", "main", "main", kPage,
                     -1},
        DecisionCase{"NotGrantedFileCommand", "plugin:fs|remove", "main", "main", kPage, -1},
        DecisionCase{"GreetFromPage", "greet", "main", "main", kPage, 0},
        DecisionCase{"GreetFromElsewhere", "greet", "main", "main", kElsewhere, -1},
        DecisionCase{"ShortNameIsBare", "plugi", "main", "main", kPage, 0},
        DecisionCase{"NoColonIsBare", "pluginfs|exists", "main", "main", kPage, 0},
        DecisionCase{"CapitalPrefixIsBare", "Plugin:fs|exists", "main", "main", kPage, 0},
        DecisionCase{"EmptyNameFromElsewhere", "", "main", "main", kElsewhere, -1},
        DecisionCase{"OtherPort", "plugin:fs|exists", "main", "main", "tessery://localhost:5173",
                     2},
        DecisionCase{"RemotePage", "plugin:fs|exists", "main", "main", kElsewhere, -1},
        DecisionCase{"IpHost", "plugin:fs|exists", "main", "main", "tessery://127.0.0.1", -1},
        DecisionCase{"HttpsLocalhost", "plugin:fs|exists", "main", "main", "https://localhost", -1},
        DecisionCase{"WindowMain", "plugin:event|listen", "Main", "main", kPage, -1},
        DecisionCase{"OtherWindow", "plugin:event|listen", "main2", "main", kPage, -1},
        DecisionCase{"WebviewLabelPlaysNoPart", "plugin:event|listen", "main", "Main", kPage, 1},
        DecisionCase{"GrantedTrayCommand", "plugin:tray|new", "main", "main", kPage, 1},
        DecisionCase{"GrantedNonOperation", "plugin:fs|scope-app-index", "main", "main", kPage, 1},
        DecisionCase{"ChannelFetch", "plugin:__HOST_CHANNEL__|fetch", "main", "main", kPage, 0},
        DecisionCase{"ChannelFetchFromElsewhere", "plugin:__HOST_CHANNEL__|fetch", "other", "other",
                     kElsewhere, 0}),
    [](const testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

TEST(CommandAuthorityTest, ContextCarriesTheApplicationsAuthority) {
  // A one-file table with an empty index.html is enough to build a context.
  Result<AppContext> context = build_app_context(PageFileTable::compress({{"/index.html", ""}}));
  ASSERT_TRUE(context.ok()) << context.error().message;
  ASSERT_NE(context->authority, nullptr);
  const CommandAuthority& a = *context->authority;
  // The application's set holds 108 granted entries.
  EXPECT_EQ(a.permission_set().granted.size(), 108u);
  EXPECT_EQ(a.authorize("plugin:fs|exists", "main", "main", RequestOrigin::local())->size(), 2u);
  EXPECT_FALSE(a.authorize("plugin:fs|remove", "main", "main", RequestOrigin::local()).ok());
}

TEST(CommandAuthorityTest, GrantsPointIntoTheSetInStoredOrder) {
  std::optional<GrantList> grants =
      app_authority().authorize_command("plugin:fs|exists", "main", "main", RequestOrigin::local());
  ASSERT_TRUE(grants.has_value());
  // The grants are addresses inside the set's stored vector, in stored order, not copies.
  const std::vector<CommandGrant>* stored =
      app_authority().permission_set().granted_for("plugin:fs|exists");
  ASSERT_EQ(grants->size(), 2u);
  EXPECT_EQ((*grants)[0], &(*stored)[0]);
  EXPECT_EQ((*grants)[1], &(*stored)[1]);
  // Only this second grant carries a scope, with id 4.
  EXPECT_EQ((*grants)[1]->scope_id, 4u);
}

// A hand-made set for the parts of the lookup that the application's own
// set never exercises: refusals, remote grants, webview patterns.
class HandMadeSetTest : public testing::Test {
 protected:
  // value() on a compiled pattern, so every text passed must compile.
  static GlobPattern glob(const char* text) { return GlobPattern::compile(text).value(); }
  static CommandGrant local(std::vector<GlobPattern> windows, std::vector<GlobPattern> webviews) {
    // A local grant has no URL pattern and no scope, and matches by window or webview label
    // patterns.
    return {CommandGrant::Origin::Local, std::nullopt, std::move(windows), std::move(webviews),
            std::nullopt};
  }
  static CommandGrant remote(const char* url) {
    // A remote grant matches by URL pattern, with any window label.
    return {CommandGrant::Origin::Remote, glob(url), {glob("*")}, {}, std::nullopt};
  }

  // "both" grants window main but refuses window other. "web" has a remote grant for https
  // subdomains of example.com and a local grant by webview "view-?". "pick" has three local
  // grants, two of which match main.
  HandMadeSetTest() {
    PermissionSet set;
    set.granted["plugin:x|both"] = {local({glob("main")}, {})};
    set.refused["plugin:x|both"] = {local({glob("other")}, {})};
    set.granted["plugin:x|remote-refused"] = {local({glob("main")}, {})};
    set.refused["plugin:x|remote-refused"] = {remote("https://*")};
    set.granted["plugin:x|web"] = {remote("https://*.example.com"), local({}, {glob("view-?")})};
    set.granted["plugin:x|pick"] = {local({glob("main")}, {}), local({glob("aux")}, {}),
                                    local({glob("m*")}, {})};
    // An empty manifest map: only the permission set takes part in these decisions.
    authority_ = std::make_unique<CommandAuthority>(ManifestMap{}, std::move(set));
  }

  int decide(const char* command, const char* window, const char* webview,
             const RequestOrigin& origin) const {
    std::optional<GrantList> r = authority_->authorize_command(command, window, webview, origin);
    return r ? static_cast<int>(r->size()) : -1;
  }

  std::unique_ptr<CommandAuthority> authority_;
};

TEST_F(HandMadeSetTest, RefusedIsTestedFirstByOriginAlone) {
  // The refused grant names another window, yet its origin matches.
  EXPECT_EQ(decide("plugin:x|both", "main", "main", RequestOrigin::local()), -1);
  // A remote refusal leaves local requests alone, and stops remote ones.
  EXPECT_EQ(decide("plugin:x|remote-refused", "main", "main", RequestOrigin::local()), 1);
  EXPECT_EQ(decide("plugin:x|remote-refused", "main", "main", RequestOrigin::remote("https://a.b")),
            -1);
}

TEST_F(HandMadeSetTest, OriginAndLabelMatching) {
  struct Row {
    const char* window;
    const char* webview;
    RequestOrigin origin;
    int grants;
  } rows[] = {
      {"any", "x", RequestOrigin::remote("https://app.example.com"), 1},
      {"any", "x", RequestOrigin::remote("http://app.example.com"), -1},
      {"any", "view-1", RequestOrigin::local(), 1},  // the webview pattern suffices
      {"any", "view-12", RequestOrigin::local(), -1},
      {"any", "x", RequestOrigin::local(), -1},  // a remote grant never matches a local request
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.webview) + " " + row.origin.url);
    EXPECT_EQ(decide("plugin:x|web", row.window, row.webview, row.origin), row.grants);
  }
  // "main" matches both "main" and "m*", so two grants pass on; "aux" matches only its own.
  EXPECT_EQ(decide("plugin:x|pick", "main", "", RequestOrigin::local()), 2);
  EXPECT_EQ(decide("plugin:x|pick", "aux", "", RequestOrigin::local()), 1);
}

TEST_F(HandMadeSetTest, ApplicationAclTestsBareCommandsToo) {
  PermissionSet set;
  // With the application ACL present, bare names need grants too. "greet", which passes the
  // application's own set from the page, is refused here with the same message.
  set.app_acl_present = true;
  set.granted["hello"] = {local({glob("main")}, {})};
  CommandAuthority authority(ManifestMap{}, std::move(set));
  EXPECT_TRUE(authority.authorize("hello", "main", "main", RequestOrigin::local()).ok());
  Result<GrantList> r = authority.authorize("greet", "main", "main", RequestOrigin::local());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Command greet not allowed by ACL");
}

// Scope entry types as an operation would declare them.
struct PathEntry {
  std::string path;
};
struct UrlEntry {
  std::string url;
};

// Counts every call atomically, since the concurrency test converts from many threads. Values
// without the key fail with their JSON in the message.
ScopeConverter<PathEntry> path_converter(std::atomic<int>& calls) {
  return [&calls](const Json& v) -> Result<PathEntry> {
    ++calls;
    if (!v.is_object() || !v.contains("path")) return make_error("no path in " + v.dump());
    return PathEntry{v.at("path").get<std::string>()};
  };
}

ScopeConverter<UrlEntry> url_converter(std::atomic<int>& calls) {
  return [&calls](const Json& v) -> Result<UrlEntry> {
    ++calls;
    if (!v.is_object() || !v.contains("url")) return make_error("no url in " + v.dump());
    return UrlEntry{v.at("url").get<std::string>()};
  };
}

std::vector<std::string> paths(const std::vector<PathEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.path);
  return out;
}

class ScopeHandOverTest : public testing::Test {
 protected:
  // A fresh authority per test, so cached conversions from other tests never hide a call.
  ScopeHandOverTest() : authority_(make_app_authority()) {}
  GrantList grants_of(const char* command) const {
    // Assumes the command is allowed from window main.
    return authority_->authorize_command(command, "main", "main", RequestOrigin::local()).value();
  }
  std::shared_ptr<CommandAuthority> authority_;
};

TEST_F(ScopeHandOverTest, CommandScopeComesFromTheScopedGrantsOnly) {
  std::atomic<int> calls = 0;
  const auto convert = path_converter(calls);
  struct Row {
    const char* command;
    std::vector<std::string> allow;
  } rows[] = {
      {"plugin:fs|exists", {"**"}},
      {"plugin:fs|read_text_file", {"**"}},
      {"plugin:fs|write_text_file", {"**"}},
      {"plugin:fs|mkdir", {"**"}},
      {"plugin:opener|open_path", {"**"}},
      {"plugin:opener|open_url", {}},
      {"plugin:fs|read_dir", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    Result<ScopeEntries<PathEntry>> scope =
        authority_->command_scope_for(grants_of(row.command), convert);
    ASSERT_TRUE(scope.ok());
    // Five commands carry "**" in their allow list, while open_url and read_dir carry nothing. The
    // empty list from read_dir shows that grants without a scope add nothing.
    EXPECT_EQ(paths(scope->allow), row.allow);
    EXPECT_THAT(scope->deny, IsEmpty());
  }
  EXPECT_EQ(calls, 5);  // one value for each of the five ids
  // An empty grant list gives an empty scope without calling the converter.
  Result<ScopeEntries<PathEntry>> none = authority_->command_scope_for({}, convert);
  ASSERT_TRUE(none.ok());
  EXPECT_THAT(none->allow, IsEmpty());
}

TEST_F(ScopeHandOverTest, ConvertedScopesAreCachedPerEntryType) {
  std::atomic<int> path_calls = 0;
  std::atomic<int> url_calls = 0;
  const auto to_path = path_converter(path_calls);
  const auto to_url = url_converter(url_calls);
  // Three rounds of the same two requests: after the first round, both answers come from the
  // cache.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(authority_->command_scope_for(grants_of("plugin:fs|exists"), to_path).ok());
    Result<ScopeEntries<UrlEntry>> global = authority_->global_scope_for("opener", to_url);
    ASSERT_TRUE(global.ok());
    ASSERT_EQ(global->allow.size(), 4u);
    EXPECT_EQ(global->allow[0].url, "mailto:*");
    EXPECT_EQ(global->allow[3].url, "https://*");
  }
  // One path value converted once, and the four URL values of the opener's global scope converted
  // once each. Keeping a cache per entry type lets PathEntry and UrlEntry results live side by
  // side.
  EXPECT_EQ(path_calls, 1);
  EXPECT_EQ(url_calls, 4);
}

TEST_F(ScopeHandOverTest, GlobalScopes) {
  std::atomic<int> calls = 0;
  const auto convert = path_converter(calls);
  // None of these groups has a global scope, the empty name included, so no value is converted.
  for (std::string_view group : {"fs", "window", "__app-acl__", ""}) {
    SCOPED_TRACE(group);
    Result<ScopeEntries<PathEntry>> scope = authority_->global_scope_for(group, convert);
    ASSERT_TRUE(scope.ok());
    EXPECT_THAT(scope->allow, IsEmpty());
    EXPECT_THAT(scope->deny, IsEmpty());
  }
  EXPECT_EQ(calls, 0);
}

TEST_F(ScopeHandOverTest, FailedConversionIsReportedAndNotKept) {
  std::atomic<int> calls = 0;
  // The opener's URL values are not path entries.
  Result<ScopeEntries<PathEntry>> bad =
      authority_->global_scope_for("opener", path_converter(calls));
  ASSERT_FALSE(bad.ok());
  // The converter's message is prefixed with "error deserializing scope: ".
  EXPECT_EQ(bad.error().message, "error deserializing scope: no path in {\"url\":\"mailto:*\"}");
  Result<ScopeEntries<UrlEntry>> bad_command =
      authority_->command_scope_for(grants_of("plugin:opener|open_path"), url_converter(calls));
  ASSERT_FALSE(bad_command.ok());
  EXPECT_EQ(bad_command.error().message, "error deserializing scope: no url in {\"path\":\"**\"}");
  // A failure leaves nothing behind: the next build converts again.
  ASSERT_FALSE(authority_->global_scope_for("opener", path_converter(calls)).ok());
  // The global build stops at the first of its four values (1 call), the command build fails on
  // its only value (1), and the repeat converts again (1), giving 3.
  EXPECT_EQ(calls, 3);
}

TEST_F(ScopeHandOverTest, ConcurrentCallersConvertOnce) {
  std::atomic<int> calls = 0;
  const auto convert = path_converter(calls);
  const GrantList grants = grants_of("plugin:fs|mkdir");
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  // Eight threads with 200 rounds each share one authority, mixing scope builds with plain
  // authorization.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        Result<ScopeEntries<PathEntry>> s = authority_->command_scope_for(grants, convert);
        if (!s.ok() || s->allow.size() != 1) ++failures;
        if (!authority_->authorize("plugin:fs|mkdir", "main", "main", RequestOrigin::local()).ok())
          ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  // Conversion still ran once, so concurrent first callers did not each build the scope.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tessery
