// Whether a view's page still answers: the engine tells that a web process
// hangs only after an input event went unanswered, so a page that was sent
// a close request is asked for an answer of its own.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>

namespace tessery::platform {

inline constexpr std::chrono::milliseconds kPageAnswerDeadline{2000};

// Runs a trivial script in the page of `view` and calls `on_silence` on the
// main loop when no answer has come within `deadline`. An answer, or an
// error from the engine (the web process ended, which the view reports by
// itself), calls nothing. A page that is busy with work that waits (a save
// on the host) still answers. REQUIRES: the main thread.
void expect_page_answer(WebKitWebView* view, std::function<void()> on_silence,
                        std::chrono::milliseconds deadline = kPageAnswerDeadline);

}  // namespace tessery::platform
