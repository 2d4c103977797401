// The window group, with fake windows and a main thread that runs posted
// work only when the test says so.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "core/ops/window/window_group.h"
#include "ops_command_harness.h"

namespace tessery {
namespace {

using testing::failure_text;
using testing::run_json;

// A window kept entirely in memory. set_always_on_top bumps system_calls on every call, so a count
// lower than the number of requests shows that the group read is_always_on_top and skipped the
// call when the flag already had the wanted value.
class FakeWindow final : public HostWindow {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  void set_always_on_top(bool on_top) override {
    on_top_ = on_top;
    ++system_calls;
  }
  bool is_always_on_top() const override { return on_top_; }
  void destroy() override { destroyed_ = true; }
  bool is_destroyed() const override { return destroyed_; }
  void request_close() override { ++close_requests; }
  // Fixed facts that the query test expects back: title "Tessery", inner size 800 by 600, outer
  // position (10, 20), not maximized.
  WindowFacts facts() const override {
    WindowFacts f;
    f.title = "Tessery";
    f.inner_size = WindowFacts::Pair{800, 600};
    f.outer_position = WindowFacts::Pair{10, 20};
    f.maximized = false;
    return f;
  }

  // Public so that tests can read it directly; request_close only counts and never destroys.
  int close_requests = 0;

  int system_calls = 0;

 private:
  std::string label_;
  bool on_top_ = false;
  bool destroyed_ = false;
};

// post only queues the task, so nothing reaches a window until the test calls run_all. is_current
// answers true on any thread.
class QueuedMainThread final : public MainThread {
 public:
  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  bool is_current() const override { return true; }
  // Swaps the queue out under the lock and runs the tasks outside it. A task that posts more work
  // therefore cannot deadlock on mutex_, and its new task waits for the next run_all. The return
  // value is the number of tasks run.
  std::size_t run_all() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
    return tasks.size();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

// Members are initialised before the constructor body, so main_ already exists when it is added.
// group_ is declared last because it takes windows_ and loop_ by reference. The registry holds
// "main", kept in main_ for inspection, and "other".
class WindowGroupTest : public ::testing::Test {
 protected:
  WindowGroupTest() {
    windows_.add(main_);
    windows_.add(std::make_shared<FakeWindow>("other"));
  }
  std::shared_ptr<FakeWindow> main_ = std::make_shared<FakeWindow>("main");
  WindowRegistry windows_;
  QueuedMainThread loop_;
  WindowGroup group_{windows_, loop_};
};

TEST_F(WindowGroupTest, LabelNamesTheWindowOrDefaultsToTheCallersOwn) {
  // A missing label, a null label, an empty label and "main" must all reach the caller's own
  // window, "main", and each call answers "null" at once.
  for (Json args :
       {Json{{"value", true}}, Json{{"label", nullptr}, {"value", true}},
        Json{{"label", ""}, {"value", true}}, Json{{"label", "main"}, {"value", true}}}) {
    SCOPED_TRACE(args.dump());
    EXPECT_EQ(run_json(group_, "set_always_on_top", args).data, "null");
  }
  // Every answer came before the main thread did anything.
  EXPECT_EQ(main_->system_calls, 0);
  // Each of the four requests posted its own task, yet after they run only the first one changed
  // the flag.
  EXPECT_EQ(loop_.run_all(), 4u);
  EXPECT_TRUE(main_->is_always_on_top());
  EXPECT_EQ(main_->system_calls, 1) << "a flag already in force asks the system nothing";

  struct Failure {
    const char* command;
    Json args;
    std::string text;
  };
  // The text expected whenever `value` is absent, whatever the label says.
  const std::string no_value =
      "invalid args `value` for command `set_always_on_top`: command set_always_on_top missing "
      "required key value";
  // The arguments are read in order, label then value, before the window.
  for (const Failure& f :
       {Failure{"set_always_on_top", {{"label", "x"}, {"value", true}}, "window not found"},
        Failure{"destroy", {{"label", "x"}}, "window not found"},
        Failure{"set_always_on_top", {{"label", "main"}}, no_value},
        Failure{"set_always_on_top", {{"label", "x"}}, no_value},
        Failure{"set_always_on_top",
                {{"label", "x"}, {"value", 1}},
                "invalid args `value` for command `set_always_on_top`: invalid type: integer `1`, "
                "expected a boolean"},
        Failure{"set_always_on_top",
                {{"label", 5}},
                "invalid args `label` for command `set_always_on_top`: invalid type: integer `5`, "
                "expected a string"}}) {
    SCOPED_TRACE(f.args.dump());
    // With label "x" and no value, the answer is the missing-value text rather than "window not
    // found", so a bad argument is reported ahead of an unknown window.
    EXPECT_EQ(failure_text(run_json(group_, f.command, f.args)), f.text);
  }
  // No failed request queued anything for the main thread.
  EXPECT_EQ(loop_.run_all(), 0u);
}

TEST_F(WindowGroupTest, ReleasingAndDestroyingGoThroughTheMainThread) {
  // Both changes are queued. After run_all, system_calls is 2 (on, then off) and the flag ends
  // false.
  run_json(group_, "set_always_on_top", {{"value", true}});
  run_json(group_, "set_always_on_top", {{"value", false}});
  // destroy answers before it acts. Only the caller's window is destroyed; "other" is untouched.
  EXPECT_EQ(run_json(group_, "destroy", Json::object()).data, "null");
  EXPECT_FALSE(main_->is_destroyed());
  loop_.run_all();
  EXPECT_EQ(main_->system_calls, 2);
  EXPECT_FALSE(main_->is_always_on_top());
  EXPECT_TRUE(main_->is_destroyed());
  EXPECT_FALSE(windows_.find("other")->is_destroyed());
}

TEST_F(WindowGroupTest, QueriesAnswerWhatTheWindowKnows) {
  struct Case {
    const char* operation;
    Json args;
    std::string answer;  // JSON, or "!" and a failure text
  };
  for (const Case& c : {
           Case{"title", Json::object(), "\"Tessery\""},
           Case{"inner_size", {{"label", "main"}}, R"({"height":600,"width":800})"},
           Case{"outer_position", Json::object(), R"({"x":10,"y":20})"},
           Case{"is_maximized", Json::object(), "false"},
           Case{"is_always_on_top", Json::object(), "false"},
           Case{"get_all_windows", Json::object(), R"(["main","other"])"},
           Case{"title", {{"label", "x"}}, "!window not found"},
           // Nothing to give: the bridge answers that the command is not found.
           Case{"is_fullscreen", Json::object(), "!Command is_fullscreen not found"},
           Case{"cursor_position", Json::object(), "!Command cursor_position not found"},
       }) {
    SCOPED_TRACE(c.operation);
    auto answer = run_json(group_, c.operation, c.args);
    // A leading '!' marks an expected failure, and substr(1) drops it before the text is compared.
    if (c.answer[0] == '!') {
      EXPECT_EQ(failure_text(answer), c.answer.substr(1));
    } else {
      EXPECT_EQ(answer.data, c.answer) << failure_text(answer);
    }
  }
}

TEST_F(WindowGroupTest, CloseAsksTheWindowAsItsCloseButtonWould) {
  // close answers "null" at once. Its request reaches the window only through the queued task, and
  // it does not destroy the window.
  EXPECT_EQ(run_json(group_, "close", Json::object()).data, "null");
  EXPECT_EQ(main_->close_requests, 0);
  loop_.run_all();
  EXPECT_EQ(main_->close_requests, 1);
  EXPECT_FALSE(main_->is_destroyed());
}

}  // namespace
}  // namespace tessery
