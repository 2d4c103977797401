#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/callback_boundary.h"
#include "core/protocol.h"
#include "core/worker_pool.h"

namespace tessery {
namespace {

TEST(WorkerPool, RunsEverySpawnedTaskOnce) {
  std::atomic<int> done{0};
  std::mutex m;
  std::condition_variable cv;
  // Declared after what the tasks touch, so that its workers are joined
  // before those go: the last task may still be notifying when the wait ends.
  WorkerPool pool(4);
  constexpr int kTasks = 1000;
  for (int i = 0; i < kTasks; ++i) {
    auto task = [&] {
      if (++done == kTasks) {
        std::lock_guard lock(m);
        cv.notify_all();
      }
    };
    if (i % 2)
      pool.spawn(task);
    else
      pool.spawn_blocking(task);
  }
  std::unique_lock lock(m);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return done == kTasks; }));
}

TEST(WorkerPool, BlockingTasksDoNotWaitForEachOther) {
  // Two blocking tasks that each wait for the other can only finish if they
  // run on threads of their own.
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  std::atomic<int> finished{0};
  // After what the tasks touch: a task may still hold the lock at its end.
  WorkerPool pool(1);
  for (int i = 0; i < 2; ++i) {
    pool.spawn_blocking([&] {
      std::unique_lock lock(m);
      ++arrived;
      cv.notify_all();
      cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived == 2; });
      if (arrived == 2) ++finished;
    });
  }
  std::unique_lock lock(m);
  cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived == 2; });
  lock.unlock();
  for (int i = 0; i < 200 && finished < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(finished, 2);
}

TEST(Responder, AnswersOnlyOnce) {
  int calls = 0;
  Responder responder([&](ProtocolResponse) { ++calls; });
  Responder copy = responder;
  responder.respond({});
  copy.respond({});
  responder.respond({});
  EXPECT_EQ(calls, 1);
}

TEST(HeaderList, NamesIgnoreCase) {
  HeaderList headers{{"Content-Type", "text/plain"}};
  EXPECT_EQ(headers.get("content-type"), "text/plain");
  headers.set("CONTENT-TYPE", "text/html");
  EXPECT_EQ(headers.entries().size(), 1u);
  EXPECT_EQ(headers.get("Content-Type"), "text/html");
  EXPECT_FALSE(headers.get("Origin"));
}

// A failure that escapes a task, or any callback of ours that the toolkit
// calls, ends the program with 101 and a one-line report, not an abort.
TEST(CallbackBoundary, AnEscapedFailureEndsTheProgramWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        WorkerPool pool(1);
        pool.spawn([] { throw std::runtime_error("type_error.316: invalid UTF-8 byte"); });
        std::this_thread::sleep_for(std::chrono::seconds(10));
      },
      ::testing::ExitedWithCode(101),
      "^a task of the worker pool failed: type_error.316: invalid UTF-8 byte\n$");
  EXPECT_EXIT(at_callback_boundary("a drop", []() -> int { throw 7; }),
              ::testing::ExitedWithCode(101), "^a drop failed: a failure of unknown kind\n$");
  EXPECT_EXIT(end_with_fatal_failure("x", "two\nlines"), ::testing::ExitedWithCode(101),
              "^x failed: two lines\n$");
  EXPECT_EQ(at_callback_boundary("nothing", [] { return 5; }), 5);
}

}  // namespace
}  // namespace tessery
