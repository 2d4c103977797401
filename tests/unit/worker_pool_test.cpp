/*
 * Exercises the worker pool's two spawn paths, the one-shot Responder, and case-insensitive header
 * lookup. The pool tests wait on a condition variable with a timeout, so a lost or stuck task
 * fails the test instead of hanging it.
 */
#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "core/protocol.h"

namespace tessery {
namespace {

TEST(WorkerPool, RunsEverySpawnedTaskOnce) {
  WorkerPool pool(4);
  std::atomic<int> done{0};
  std::mutex m;
  std::condition_variable cv;
  constexpr int kTasks = 1000;
  for (int i = 0; i < kTasks; ++i) {
    auto task = [&] {
      // Only the task that brings the count to kTasks notifies. Locking the mutex first keeps that
      // notify from landing between the waiter's predicate check and its sleep.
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
  WorkerPool pool(1);
  // Two blocking tasks that each wait for the other can only finish if they
  // run on threads of their own.
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  std::atomic<int> finished{0};
  for (int i = 0; i < 2; ++i) {
    pool.spawn_blocking([&] {
      std::unique_lock lock(m);
      ++arrived;
      cv.notify_all();
      cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived == 2; });
      // finished rises only when both tasks arrived, so a wait that timed out leaves it short of
      // 2.
      if (arrived == 2) ++finished;
    });
  }
  std::unique_lock lock(m);
  cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived == 2; });
  lock.unlock();
  // Polls for up to two seconds, because the tasks may still be leaving their waits after the main
  // thread sees both arrivals.
  for (int i = 0; i < 200 && finished < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(finished, 2);
}

TEST(Responder, AnswersOnlyOnce) {
  int calls = 0;
  Responder responder([&](ProtocolResponse) { ++calls; });
  // The copy shares answered state with the original: after the first respond, neither the copy
  // nor the original calls the callback again.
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

}  // namespace
}  // namespace tessery
