// How often a page whose web process keeps ending is loaded again.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace tessery::platform {

// At most `limit` reloads within any `window` of time. Not thread-safe.
class ReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;

  ReloadBudget(std::size_t limit, Clock::duration window) : limit_(limit), window_(window) {}

  // Whether a reload at `now` stays within the budget; one that does is
  // counted. REQUIRES: `now` no earlier than at the previous call.
  bool take(Clock::time_point now);

 private:
  std::size_t limit_;
  Clock::duration window_;
  std::deque<Clock::time_point> taken_;
};

}  // namespace tessery::platform
