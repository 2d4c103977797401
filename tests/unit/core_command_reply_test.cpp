/*
 * Tests that copies of one CommandReply, answered at the same moment from several threads, deliver
 * exactly one answer. Also tests that CommandAnswer::failure still produces JSON text when the
 * message holds a byte that is not valid UTF-8.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/command.h"

namespace tessery {
namespace {

TEST(CommandReply, FirstAnswerFromAnyThreadIsTheOnlyOne) {
  // The race runs 20 times, because a single round could pass by luck of scheduling.
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> delivered{0};
    std::atomic<int> winner{-1};
    CommandReply reply(
        "main", "cmd", 1, 2,
        [&](const std::string&, const std::string&, CommandAnswer a, std::uint32_t, std::uint32_t) {
          delivered.fetch_add(1);
          winner.store(std::stoi(a.data));
        });
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      // Each thread answers through its own copy of the reply, yet the callback fires once and the
      // original reports answered, so all copies share one answered state.
      threads.emplace_back([&, t, copy = reply]() mutable {
        while (!go.load()) std::this_thread::yield();
        copy.answer_value(t);
      });
    }
    go.store(true);
    for (auto& th : threads) th.join();
    ASSERT_EQ(delivered.load(), 1);
    EXPECT_GE(winner.load(), 0);
    EXPECT_TRUE(reply.answered());
  }
}

TEST(CommandAnswer, StrayBytesInTextsDoNotStopTheAnswer) {
  auto failure = CommandAnswer::failure(Json(std::string("no \xff file")));
  // The invalid byte is replaced by the Unicode replacement character inside the quoted JSON
  // string instead of making the answer fail.
  EXPECT_EQ(failure.data, "\"no \xEF\xBF\xBD file\"");
  EXPECT_FALSE(failure.ok());
}

}  // namespace
}  // namespace tessery
