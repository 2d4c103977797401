#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "app/app_builder.h"
#include "app/app_state.h"
#include "app/context_thread.h"
#include "app/invoke_key.h"
#include "app/ipc_fallback.h"
#include "app/startup.h"
#include "core/encoding/z85.h"
#include "core/group_registry.h"

namespace tessery {
namespace {

class CountingGroup final : public OperationGroup {
 public:
  CountingGroup(std::string name, int tag, std::string script = {})
      : name_(std::move(name)), tag_(tag), script_(std::move(script)) {}
  std::string name() const override { return name_; }
  Result<void> initialise(const Json& settings) override {
    ++initialised;
    last_settings = settings;
    if (fail) return make_error("broken");
    return {};
  }
  bool handle(std::string_view, CommandCall&) override { return false; }
  std::string init_script() const override { return script_; }

  int tag() const { return tag_; }
  int initialised = 0;
  Json last_settings;
  bool fail = false;

 private:
  std::string name_;
  int tag_;
  std::string script_;
};

TEST(AppBuilderGroups, ASecondRegistrationReplacesTheFirstAtTheEnd) {
  AppBuilder builder;
  builder.register_group(std::make_shared<CountingGroup>("opener", 1));
  builder.register_group(std::make_shared<CountingGroup>("fs", 2));
  builder.register_group(std::make_shared<CountingGroup>("opener", 3));
  ASSERT_EQ(builder.groups.size(), 2u);
  EXPECT_EQ(builder.groups[0]->name(), "fs");
  EXPECT_EQ(builder.groups[1]->name(), "opener");
  EXPECT_EQ(static_cast<CountingGroup&>(*builder.groups[1]).tag(), 3);
}

TEST(GroupRegistry, ReplacesByNameAndInitialisesEachGroupOnce) {
  GroupRegistry registry;
  auto opener = std::make_shared<CountingGroup>("opener", 1, "opener();");
  auto fs = std::make_shared<CountingGroup>("fs", 2);
  auto path = std::make_shared<CountingGroup>("path", 3, "path();");
  registry.add(opener);
  registry.add(fs);
  ASSERT_TRUE(registry.initialise_and_add(path, Json{{"x", 1}}).ok());
  EXPECT_EQ(path->initialised, 1);

  ASSERT_TRUE(registry.initialise_all(Json{{"fs", {{"scope", "a"}}}}).ok());
  EXPECT_EQ(opener->initialised, 1);
  EXPECT_TRUE(opener->last_settings.is_null()) << "no entry: null settings";
  EXPECT_EQ(fs->last_settings, (Json{{"scope", "a"}}));
  EXPECT_EQ(path->initialised, 1) << "already initialised when added";

  ASSERT_TRUE(registry.initialise_all(Json::object()).ok());
  EXPECT_EQ(opener->initialised, 1);
  EXPECT_EQ(registry.names(), (std::vector<std::string>{"opener", "fs", "path"}));
  EXPECT_EQ(registry.init_scripts(), (std::vector<std::string>{"opener();", "path();"}));

  auto second_fs = std::make_shared<CountingGroup>("fs", 4);
  registry.add(second_fs);
  EXPECT_EQ(registry.names(), (std::vector<std::string>{"opener", "path", "fs"}));
  EXPECT_EQ(registry.find("fs"), second_fs);
  EXPECT_EQ(registry.find("nope"), nullptr);
  ASSERT_TRUE(registry.initialise_all(Json::object()).ok());
  EXPECT_EQ(second_fs->initialised, 1) << "a replacement is a new group";
}

TEST(GroupRegistry, AFailingGroupStopsInitialisationAndIsNotAdded) {
  GroupRegistry registry;
  auto broken = std::make_shared<CountingGroup>("window", 1);
  broken->fail = true;
  Result<void> r = registry.initialise_and_add(broken, Json());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("window"), std::string::npos);
  EXPECT_TRUE(registry.names().empty());

  registry.add(broken);
  auto after = std::make_shared<CountingGroup>("after", 2);
  registry.add(after);
  EXPECT_FALSE(registry.initialise_all(Json::object()).ok());
  EXPECT_EQ(after->initialised, 0);
}

TEST(InvokeKey, IsTwentyZ85CharactersAndFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    Result<std::string> key = draw_invoke_key();
    ASSERT_TRUE(key.ok());
    ASSERT_EQ(key->size(), 20u);
    for (char c : *key) EXPECT_NE(kZ85Alphabet.find(c), std::string_view::npos) << c;
    seen.insert(*key);
  }
  EXPECT_EQ(seen.size(), 20u);
}

TEST(Z85, EncodesTheReferenceVectorAndRejectsPartialBlocks) {
  EXPECT_EQ(z85_encode("\x86\x4f\xd2\x6f\xb5\x59\xf7\x5b").value(), "HelloWorld");
  EXPECT_EQ(z85_encode(std::string(4, '\0')).value(), "00000");
  EXPECT_EQ(z85_encode(std::string(4, '\xff')).value(), "%nSc0");
  EXPECT_EQ(z85_encode("").value(), "");
  EXPECT_FALSE(z85_encode("abc").ok());
  EXPECT_EQ(kZ85Alphabet.size(), 85u);
}

TEST(ContextThread, BuildsTheContextOnItsOwnThread) {
  ContextThreadResult built =
      build_context_on_thread(PageFileTable::compress({{"/index.html", "<p>"}}));
  ASSERT_FALSE(built.failure) << built.failure->message;
  ASSERT_TRUE(built.context);
  EXPECT_EQ(built.context->config.identifier, "com.orvik.velmora");
  EXPECT_EQ(kContextThreadName.size(), 32u);
}

TEST(ContextThread, ReportsAThreadThatCannotStart) {
  ContextThreadResult built = build_context_on_thread(PageFileTable::compress({}), 1);
  ASSERT_TRUE(built.failure);
  EXPECT_EQ(built.failure->kind, ContextThreadFailure::Kind::CannotStart);
  EXPECT_NE(built.failure->message.find("8 MiB"), std::string::npos);
}

TEST(ThreadName, KeepsTheWholeNameInOurRecord) {
  std::string seen;
  std::thread([&] {
    name_current_thread(kContextThreadName);
    seen = current_thread_name();
  }).join();
  EXPECT_EQ(seen, kContextThreadName);
}

TEST(StartUp, RegistersPageGroupsThenBuiltInsThenTheChannelGroup) {
  Result<std::shared_ptr<AppState>> state =
      prepare_app(PageFileTable::compress({}), std::make_shared<InlineMainThread>());
  ASSERT_TRUE(state.ok()) << state.error().message;
  ASSERT_TRUE(finish_app_setup(**state, {"tessery", "--automation"}).ok());
  EXPECT_EQ((*state)->groups().names(),
            (std::vector<std::string>{"opener", "fs", "path", "event", "window", "webview", "app",
                                      "resources", "image", "menu", "__HOST_CHANNEL__"}));
  EXPECT_EQ((*state)->invoke_key().size(), 20u);
  EXPECT_EQ((*state)->values().get<CommandLine>()->arguments.size(), 2u);
  EXPECT_TRUE((*state)->ipc_handler) << "the command protocol always has a handler";
}

TEST(IpcWithoutBridge, AnswersCorsAndRefusesCommands) {
  struct Case {
    const char* method;
    int status;
    const char* body;
  };
  for (Case c :
       {Case{"OPTIONS", 200, ""}, Case{"GET", 405, "only POST and OPTIONS are allowed"},
        Case{"PUT", 405, "only POST and OPTIONS are allowed"}, Case{"POST", 500, nullptr}}) {
    SCOPED_TRACE(c.method);
    ProtocolResponse r =
        answer_ipc_without_bridge(ProtocolRequest{c.method, "ipc://localhost/greet", {}, {}});
    EXPECT_EQ(r.status, c.status);
    if (c.body) {
      EXPECT_EQ(r.body, c.body);
    }
    EXPECT_EQ(r.headers.get("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(r.headers.get("Access-Control-Expose-Headers"), "Host-Response");
    EXPECT_EQ(r.headers.contains("Access-Control-Allow-Headers"),
              std::string(c.method) == "OPTIONS");
  }
}

}  // namespace
}  // namespace tessery
