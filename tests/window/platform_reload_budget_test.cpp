#include <gtest/gtest.h>

#include "platform/reload_budget.h"

namespace tessery::platform {
namespace {

using namespace std::chrono_literals;

TEST(ReloadBudget, AllowsTheLimitWithinTheWindowAndMoreOnceOldReloadsLeaveIt) {
  ReloadBudget budget(3, 60s);
  ReloadBudget::Clock::time_point t0{};
  struct Step {
    std::chrono::seconds at;
    bool allowed;
  } steps[] = {
      {0s, true},   {1s, true},   {2s, true},  {3s, false},  // a fourth within the minute
      {59s, false},                                          // the first is still inside
      {60s, true},                                           // the first has left the window
      {61s, true},  {61s, false}, {62s, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at.count());
    EXPECT_EQ(budget.take(t0 + step.at), step.allowed);
  }
}

}  // namespace
}  // namespace tessery::platform
