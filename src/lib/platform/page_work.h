// Whether a page that does not answer is working or hangs. A page answers
// late while its web process runs a long task (a large board drawn again
// after an edit takes seconds); one whose web process neither answers nor
// uses the processor is stopped or blocked, and will not answer at all.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

namespace tessery::platform {

// How long a page is given to answer.
struct PageLimits {
  // A page that neither answers nor works for this long hangs.
  std::chrono::milliseconds silence{2000};
  // A page that works without answering hangs after this long all the same
  // (a script that never ends keeps its process busy).
  std::chrono::milliseconds working{30000};

  // How often the work is looked at.
  std::chrono::milliseconds poll() const {
    return std::max(silence / 4, std::chrono::milliseconds{1});
  }
};

// The processor time used so far by the main threads of this program's web
// processes (the engine's WebKitWebProcess among its descendants), whose
// main thread runs the page's scripts, layout and drawing. Nothing when no
// web process runs. The engine does not tell which process serves a view;
// the program has one view.
std::optional<std::chrono::milliseconds> web_process_time();

// Follows a reading of processor time, taken at each `poll`: the page has
// worked between two readings when its time grew by at least a fiftieth of
// the time between them. A web process that is stopped, or blocked waiting,
// uses none.
class WorkWatch {
 public:
  using Clock = std::chrono::steady_clock;
  using Reading = std::function<std::optional<std::chrono::milliseconds>()>;

  // Work counts as seen at `now`, so a page that never works rests from
  // the start.
  WorkWatch(Reading read, Clock::time_point now);

  void poll(Clock::time_point now);
  // How long no work has been seen, up to the last poll.
  Clock::duration resting(Clock::time_point now) const { return now - last_work_; }

 private:
  Reading read_;
  std::optional<std::chrono::milliseconds> last_reading_;
  Clock::time_point last_poll_;
  Clock::time_point last_work_;
};

// Calls `done` on the main loop once `bound` has passed and the pages rest
// (none has worked for `limits.silence`), and after `limits.working` (or
// `bound`, when longer) at the latest. The work is followed from now on, so
// a page that worked just before the bound keeps the program for as long as
// it works. REQUIRES: the main thread.
void after_pages_rest(std::chrono::milliseconds bound, std::function<void()> done,
                      PageLimits limits = {}, WorkWatch::Reading read = web_process_time);

}  // namespace tessery::platform
