// The event group and the close road: listen records, emits and the window
// events that reach the page.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include "core/ops/event/close_road.h"
#include "core/ops/event/event_group.h"
#include "ops_command_harness.h"

namespace tessery {
namespace {

using testing::failure_text;
using testing::run_json;

// Runs an EventGroup over a shared registry. Its script sink stores each view and script under
// mutex_. Once view_gone_ is set, the sink instead fails with an error naming the view.
class EventGroupTest : public ::testing::Test {
 protected:
  std::shared_ptr<ListenerRegistry> listeners_ = std::make_shared<ListenerRegistry>();
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> scripts_;
  bool view_gone_ = false;
  // Declared after listeners_, mutex_, scripts_ and view_gone_ because members are initialised in
  // declaration order, and the group receives listeners_ at construction.
  EventGroup group_{listeners_,
                    [this](const std::string& view, std::string script) -> Result<void> {
                      std::lock_guard lock(mutex_);
                      if (view_gone_) return make_error("view " + view + " is gone");
                      scripts_.emplace_back(view, std::move(script));
                      return {};
                    }};

  // Sends listen with handler 7 and, by default, a Window target labelled main.
  CommandAnswer listen(const std::string& event,
                       Json target = {{"kind", "Window"}, {"label", "main"}}) {
    return run_json(group_, "listen", {{"event", event}, {"target", target}, {"handler", 7}});
  }
};

// Every refused name must fail with this same argument error. The empty name is accepted. Among
// the ASCII cases, letters, digits, '-', '/', ':' and '_' pass, while space, dot, single quote and
// backslash fail.
TEST_F(EventGroupTest, EventNamesFollowTheRule) {
  const std::string reason =
      "invalid args `event` for command `listen`: Event name must include only alphanumeric "
      "characters, `-`, `/`, `:` and `_`.";
  struct Case {
    const char* name;
    bool valid;
  };
  for (Case c : {Case{"host://close-requested", true}, Case{"", true}, Case{"a_b-9", true},
                 Case{"\xc3\xa9v\xc3\xa9nement", true}, Case{"with space", false},
                 Case{"a.b", false}, Case{"quote'", false}, Case{"back\\slash", false},
                 // Numbers of every kind, and letters of other scripts with their
                 // vowel signs.
                 Case{"x\xc2\xb2", true}, Case{"\xc2\xbd", true}, Case{"\xe2\x85\xab", true},
                 Case{"\xd9\xa3", true}, Case{"\xe6\xbc\xa2\xe5\xad\x97", true},
                 Case{"\xe0\xa4\x95\xe0\xa4\xbe", true},
                 // Symbols, spaces and marks that are not letters.
                 Case{"\xe2\x86\x92", false}, Case{"\xe2\x82\xac", false},
                 Case{"a\xc2\xa0"
                      "b",
                      false},
                 Case{"e\xcc\x81", false}, Case{"\xff", false}}) {
    SCOPED_TRACE(c.name);
    auto answer = listen(c.name);
    if (c.valid) {
      EXPECT_TRUE(answer.ok()) << failure_text(answer);
    } else {
      EXPECT_EQ(failure_text(answer), reason);
    }
  }
}

TEST_F(EventGroupTest, ListenNumbersGrowAndRecordTheTarget) {
  auto first = listen("host://close-requested");
  auto second = listen("host://close-requested", {{"kind", "Any"}});
  ASSERT_TRUE(first.ok() && second.ok());
  // A successful listen answers with the new id as a JSON number.
  auto a = Json::parse(first.data).get<std::uint32_t>();
  auto b = Json::parse(second.data).get<std::uint32_t>();
  EXPECT_GT(b, a);

  // Records land under "main" in the order of the listens, each with the target it was given.
  auto records = listeners_->records("host://close-requested", "main");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (ListenerRecord{a, EventTarget::window("main")}));
  EXPECT_EQ(records[1], (ListenerRecord{b, EventTarget::any()}));
  // The page's table is filled by a script in the calling view.
  ASSERT_EQ(scripts_.size(), 2u);
  EXPECT_EQ(scripts_[0].first, "main");
  // The page script embeds the target as compact JSON, followed by the handler id.
  EXPECT_NE(scripts_[0].second.find("{\"kind\":\"Window\",\"label\":\"main\"}, handlerId: 7"),
            std::string::npos);

  // unlisten answers null and removes only the record with the matching id.
  EXPECT_EQ(
      run_json(group_, "unlisten", {{"event", "host://close-requested"}, {"eventId", a}}).data,
      "null");
  EXPECT_EQ(listeners_->records("host://close-requested", "main").size(), 1u);
  // Unknown numbers and events change nothing and are no error.
  EXPECT_EQ(run_json(group_, "unlisten", {{"event", "nothing"}, {"eventId", 12345}}).data, "null");
  // A listen without a handler fails, and the error names the missing key.
  EXPECT_EQ(
      failure_text(run_json(group_, "listen", {{"event", "e"}, {"target", {{"kind", "Any"}}}})),
      "invalid args `handler` for command `listen`: command listen missing required key "
      "handler");
}

TEST_F(EventGroupTest, ListenFailsWhenTheScriptCannotReachTheView) {
  // From here on the sink fails, so the listen's page script cannot be delivered.
  view_gone_ = true;
  // The failure text is exactly the sink's error, passed through unchanged.
  EXPECT_EQ(failure_text(listen("host://close-requested")), "view main is gone");
  EXPECT_TRUE(listeners_->records("host://close-requested", "main").empty())
      << "no record of a listener that nothing would call";
}

TEST_F(EventGroupTest, EmitReachesTheChosenListeners) {
  listen("ping", {{"kind", "Window"}, {"label", "main"}});
  // Cleared so that only the scripts of the two emits below are counted.
  scripts_.clear();
  // emit carries its payload into the script; emit_to without a payload sends null. Both answer
  // null and both reach main's Window listener.
  EXPECT_EQ(run_json(group_, "emit", {{"event", "ping"}, {"payload", {1, 2}}}).data, "null");
  EXPECT_EQ(run_json(group_, "emit_to",
                     {{"target", {{"kind", "Window"}, {"label", "main"}}}, {"event", "ping"}})
                .data,
            "null");
  ASSERT_EQ(scripts_.size(), 2u);
  EXPECT_NE(scripts_[0].second.find("payload: [1,2]"), std::string::npos) << scripts_[0].second;
  EXPECT_NE(scripts_[1].second.find("payload: null"), std::string::npos) << scripts_[1].second;
}

TEST(EventGroupDocuments, AListenFromAPageThatIsGoneLeavesNoRecordAndNoScript) {
  auto listeners = std::make_shared<ListenerRegistry>();
  std::atomic<int> scripts{0};
  // A single worker, so handle only queues the listen task; the blocking task spawned first holds
  // that worker until release.
  WorkerPool pool(1);
  EventGroup group(
      listeners,
      [&](const std::string&, std::string) -> Result<void> {
        ++scripts;
        return {};
      },
      &pool);
  // Hold the only worker so the listen task runs after the page has gone.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  pool.spawn([released] { released.wait(); });

  std::promise<CommandAnswer> answered;
  CommandCall call;
  call.message.webview = "main";
  call.message.command = "listen";
  call.message.body = CommandBody::from_json({{"event", "host://close-requested"},
                                              {"target", {{"kind", "Window"}, {"label", "main"}}},
                                              {"handler", 7}});
  call.reply = CommandReply("main", "listen", 1, 2,
                            [&](const std::string&, const std::string&, CommandAnswer answer,
                                std::uint32_t, std::uint32_t) { answered.set_value(answer); });
  // handle returns true on taking the command. The answer comes later through the reply callback,
  // once the worker is free.
  ASSERT_TRUE(group.handle("listen", call));
  // The page changes between queueing and running, so the task sees a newer document than the one
  // current when the call arrived. It still answers success, but records nothing and sends no
  // script.
  listeners->begin_document("main");  // the page reloads before the task runs
  release.set_value();
  auto future = answered.get_future();
  // A bounded wait, so a reply that never comes fails the test instead of hanging it.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(future.get().ok());
  EXPECT_FALSE(close_is_prevented(*listeners, "main"));
  EXPECT_EQ(scripts.load(), 0) << "the new page's table gets no entry of the old one";
}

// For each case a fresh registry holds a single close-requested record under main. Only Window and
// WebviewWindow targets labelled main prevent closing main, and removing the record always lifts
// the prevention.
TEST(CloseRoad, OnlyAListenerOfThisWindowPreventsTheClose) {
  struct Case {
    const char* name;
    EventTarget target;
    bool prevented;
  };
  for (const Case& c : {Case{"window", EventTarget::window("main"), true},
                        Case{"webview_window", {EventTargetKind::WebviewWindow, "main"}, true},
                        Case{"any", EventTarget::any(), false},
                        Case{"any_label", {EventTargetKind::AnyLabel, "main"}, false},
                        Case{"webview", {EventTargetKind::Webview, "main"}, false},
                        Case{"other_window", EventTarget::window("other"), false}}) {
    SCOPED_TRACE(c.name);
    ListenerRegistry listeners;
    listeners.add(std::string(kCloseRequestedEvent), "main", {1, c.target});
    EXPECT_EQ(close_is_prevented(listeners, "main"), c.prevented);
    listeners.remove(std::string(kCloseRequestedEvent), 1);
    EXPECT_FALSE(close_is_prevented(listeners, "main"));
  }
}

TEST(CloseRoad, WindowEventsGoToThatWindowsAndAnyListenersOnly) {
  ListenerRegistry listeners;
  listeners.add("host://resize", "main", {1, EventTarget::window("main")});
  listeners.add("host://resize", "main", {2, EventTarget::any()});
  listeners.add("host://resize", "main", {3, {EventTargetKind::App, ""}});
  listeners.add("host://resize", "side", {4, EventTarget::window("other")});
  std::vector<std::pair<std::string, std::string>> scripts;
  // For window main, Window(main) and Any are chosen but App is not. Side's listener names another
  // window, so side gets no script at all, even with the default handling of empty views.
  emit_to_window_listeners(
      listeners, [&](const std::string& view, std::string s) { scripts.emplace_back(view, s); },
      "main", "host://resize", {{"width", 10}, {"height", 20}});
  ASSERT_EQ(scripts.size(), 1u) << "a view with no chosen listener gets nothing";
  EXPECT_EQ(scripts[0].first, "main");
  // The order of ids within the list is not fixed, so both orders are accepted.
  EXPECT_TRUE(scripts[0].second.find("[1,2]") != std::string::npos ||
              scripts[0].second.find("[2,1]") != std::string::npos)
      << scripts[0].second;
}

// Paths of a drop come from the system and need not be UTF-8: the event
// still reaches the page, with U+FFFD for the bytes that are not.
TEST(CloseRoad, AWindowEventWithBytesThatAreNotUtf8StillReachesThePage) {
  ListenerRegistry listeners;
  listeners.add("host://drag-drop", "main", {1, EventTarget::window("main")});
  std::vector<std::string> scripts;
  // The first path ends in a byte that is not valid UTF-8. The dump must not throw, and that byte
  // must come out as the replacement sequence in the script.
  const Json payload = {{"paths", {"/tmp/caf\xe9", "/tmp/ok"}}, {"position", {{"x", 1}, {"y", 2}}}};
  ASSERT_NO_THROW(emit_to_window_listeners(
      listeners, [&](const std::string&, std::string s) { scripts.push_back(std::move(s)); },
      "main", "host://drag-drop", payload));
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(scripts[0].find("{\"paths\":[\"/tmp/caf\xef\xbf\xbd\",\"/tmp/ok\"]"), std::string::npos)
      << scripts[0];
}

}  // namespace
}  // namespace tessery
