/*
 * Unit tests for start-up: the operation-group registry, building the context on its own thread,
 * thread naming, prepare_app and finish_app_setup, and the shell events that track windows, close
 * listeners and command requests. The doubles CountingGroup and ScriptWindow stand in for real
 * groups and windows, while AppState, the registry and the events under test are the real ones.
 * The usual order is prepare_app, then make_shell_events, then finish_app_setup, and several tests
 * check how behaviour differs before and after that last call.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/app_state.h"
#include "app/context_thread.h"
#include "app/ipc_fallback.h"
#include "app/shell_events.h"
#include "app/startup.h"
#include "core/group_registry.h"
#include "core/ops/event/close_road.h"
#include "core/ops/event/listener_registry.h"
#include "core/page/page_serving.h"

namespace tessery {
namespace {

// Records each initialise call and the settings it got, and can be made to fail. handle declines
// every command.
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
  // Counts every call, failed ones too, because the increment comes before the fail check.
  int initialised = 0;
  Json last_settings;
  bool fail = false;

 private:
  std::string name_;
  int tag_;
  std::string script_;
};

// Expected: insertion order is kept, initialise_and_add initialises at once, and initialise_all
// gives each group the entry under its name (null if none) and skips groups already initialised.
// init_scripts leaves out empty scripts. Adding a second "fs" drops the old one and appends the
// new one last.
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

// A failing initialise_and_add reports the group's name and adds nothing. initialise_all stops at
// the first failure, so "after" is never initialised.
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

TEST(ContextThread, BuildsTheContextOnItsOwnThread) {
  ContextThreadResult built =
      build_context_on_thread(PageFileTable::compress({{"/index.html", "<p>"}}));
  ASSERT_FALSE(built.failure) << built.failure->message;
  ASSERT_TRUE(built.context);
  EXPECT_EQ(built.context->config.identifier, "com.orvik.velmora");
  // Pins the thread name at 32 characters, which is what the next test relies on.
  EXPECT_EQ(kContextThreadName.size(), 32u);
}

TEST(ContextThread, ReportsAThreadThatCannotStart) {
  // With 1 as the second argument, the test expects the CannotStart kind and a message that
  // mentions "8 MiB".
  ContextThreadResult built = build_context_on_thread(PageFileTable::compress({}), 1);
  ASSERT_TRUE(built.failure);
  EXPECT_EQ(built.failure->kind, ContextThreadFailure::Kind::CannotStart);
  EXPECT_NE(built.failure->message.find("8 MiB"), std::string::npos);
}

// Linux keeps at most 15 characters of a thread's name, so this 32-character name comes back whole
// only if current_thread_name reads it from somewhere beyond the kernel.
TEST(ThreadName, KeepsTheWholeNameInOurRecord) {
  std::string seen;
  std::thread([&] {
    name_current_thread(kContextThreadName);
    seen = current_thread_name();
  }).join();
  EXPECT_EQ(seen, kContextThreadName);
}

// The same services that run() supplies, but with InlineMainThread and no launcher set.
AppServices inline_services() {
  AppServices services;
  services.main_thread = std::make_shared<InlineMainThread>();
  services.fs = &FileSystem::real();
  services.pool = &WorkerPool::shared();
  return services;
}

// prepare_app registers only the page groups. finish_app_setup appends the rest in a fixed order,
// ending with the channel group, makes a 20-character invoke key, keeps both arguments and
// attaches the bridge.
TEST(StartUp, RegistersPageGroupsThenBuiltInsThenTheChannelGroup) {
  Result<std::shared_ptr<AppState>> state =
      prepare_app(PageFileTable::compress({}), inline_services());
  ASSERT_TRUE(state.ok()) << state.error().message;
  EXPECT_EQ((*state)->groups().names(), (std::vector<std::string>{"opener", "fs"}));
  ASSERT_TRUE(finish_app_setup(**state, {"tessery", "--automation"}).ok());
  EXPECT_EQ((*state)->groups().names(),
            (std::vector<std::string>{"opener", "fs", "path", "event", "window", "webview", "app",
                                      "resources", "image", "menu", "__HOST_CHANNEL__"}));
  EXPECT_EQ((*state)->invoke_key().size(), 20u);
  EXPECT_EQ((*state)->arguments().size(), 2u);
  EXPECT_TRUE((*state)->bridge()) << "the bridge is attached at the end of the set-up";
}

// A window that keeps the scripts it was asked to run.
class ScriptWindow final : public HostWindow {
 public:
  explicit ScriptWindow(std::string label) : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  void set_always_on_top(bool) override {}
  bool is_always_on_top() const override { return false; }
  void destroy() override { destroyed_ = true; }
  bool is_destroyed() const override { return destroyed_; }
  void evaluate_script(const std::string& script) override { scripts.push_back(script); }

  // Records every script without checking destroyed_, so an empty list after destroy shows that
  // AppState skipped the window itself.
  std::vector<std::string> scripts;

 private:
  std::string label_;
  bool destroyed_ = false;
};

// Each test starts from prepare_app alone, so no bridge is attached until a test calls
// finish_app_setup.
class ShellEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<std::shared_ptr<AppState>> prepared =
        prepare_app(PageFileTable::compress({}), inline_services());
    ASSERT_TRUE(prepared.ok()) << prepared.error().message;
    state = std::move(*prepared);
    events = make_shell_events(state);
  }

  // The answer is read as soon as command_request returns, so these checks expect a reply given
  // during the call. Otherwise a default response comes back.
  ProtocolResponse post_command() {
    ProtocolResponse answer;
    events->command_request(ProtocolRequest{"POST", "ipc://localhost/greet", {}, "{}"},
                            Responder([&](ProtocolResponse r) { answer = std::move(r); }));
    return answer;
  }

  std::shared_ptr<AppState> state;
  std::shared_ptr<ShellEvents> events;
};

// A script sent to an unknown label is dropped. Expected counts are 1 for "other" and 0 for
// "main", and after both calls the registry is empty.
TEST_F(ShellEventsTest, WindowsJoinAndLeaveTheRegistryAndScriptsReachOnlyLiveOnes) {
  auto main = std::make_shared<ScriptWindow>("main");
  auto other = std::make_shared<ScriptWindow>("other");
  events->window_created(main);
  events->window_created(other);
  EXPECT_EQ(state->windows().labels(), (std::vector<std::string>{"main", "other"}));

  state->evaluate_script("main", "a();");
  state->evaluate_script("gone", "b();");
  EXPECT_EQ(main->scripts, (std::vector<std::string>{"a();"}));
  EXPECT_TRUE(other->scripts.empty());

  other->destroy();
  state->evaluate_script("other", "c();");
  EXPECT_TRUE(other->scripts.empty()) << "a destroyed window runs nothing";
  EXPECT_EQ(events->window_destroyed("other"), 1u);
  EXPECT_EQ(events->window_destroyed("main"), 0u);
  EXPECT_EQ(state->windows().size(), 0u);
}

// keep_open_on_close holds only while the window has a close-requested listener. close_requested
// runs a script naming the event in that view. Both document_committed and web_process_gone clear
// the window's listeners.
TEST_F(ShellEventsTest, ACloseListenerHoldsTheWindowUntilItsDocumentIsGone) {
  auto main = std::make_shared<ScriptWindow>("main");
  events->window_created(main);
  EXPECT_FALSE(events->keep_open_on_close("main"));

  const std::string close_event(kCloseRequestedEvent);
  auto listen = [&] {
    state->listeners()->add(close_event, "main", {next_listener_id(), EventTarget::window("main")});
  };
  listen();
  EXPECT_TRUE(events->keep_open_on_close("main"));
  EXPECT_FALSE(events->keep_open_on_close("other"));
  events->close_requested("main");
  ASSERT_EQ(main->scripts.size(), 1u) << "the notice goes to the listening view";
  EXPECT_NE(main->scripts[0].find(close_event), std::string::npos) << main->scripts[0];

  events->document_committed("main");
  EXPECT_FALSE(events->keep_open_on_close("main")) << "a new document listens to nothing";
  listen();
  events->web_process_gone("main");
  EXPECT_FALSE(events->keep_open_on_close("main")) << "a gone document listens to nothing";
}

// Before set-up, a command gets 500 with no bridge. After it, the bridge is found but no webview
// is registered, which is also 500.
TEST_F(ShellEventsTest, CommandRequestsReachTheBridgeOnceItIsAttached) {
  ProtocolResponse before = post_command();
  EXPECT_EQ(before.status, 500);
  EXPECT_EQ(before.body, "no command bridge is attached");

  ASSERT_TRUE(finish_app_setup(*state, {}).ok());
  ProtocolResponse without_view = post_command();
  EXPECT_EQ(without_view.status, 500);
  EXPECT_EQ(without_view.body, "failed to acquire webview reference");
}

// One "main" window, its page under kPageOrigin, the state's start-up scripts, and an icon of
// width times height times 4 bytes, one byte per RGBA channel.
TEST_F(ShellEventsTest, TheConfiguredWindowComesWithThePageAndTheStartUpScripts) {
  ASSERT_TRUE(finish_app_setup(*state, {}).ok());
  std::vector<WindowSettings> windows = windows_to_create(*state);
  ASSERT_EQ(windows.size(), 1u);
  const WindowSettings& window = windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_FALSE(window.title.empty());
  EXPECT_TRUE(window.page_url.starts_with(std::string(kPageOrigin) + "/")) << window.page_url;
  EXPECT_EQ(window.startup_scripts, state->startup_scripts());
  EXPECT_TRUE(window.page_lost_notice.ends_with("/com.orvik.velmora/app-data.json"))
      << window.page_lost_notice;
  EXPECT_EQ(window.icon_rgba.size(), std::size_t{window.icon_width} * window.icon_height * 4);
  EXPECT_FALSE(window.icon_rgba.empty());
}

// Without a bridge: OPTIONS gets 200 with an empty body, other methods except POST get 405, and
// POST gets 500, with its body unchecked. Every answer carries the CORS headers. Allow-Headers
// appears only on the OPTIONS preflight.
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
