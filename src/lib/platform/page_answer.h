// Whether a view's page still answers: the engine tells that a web process
// hangs only after an input event went unanswered, and it tells so of a page
// that is merely busy as well, so a page that was sent a close request is
// asked for an answer of its own.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "platform/page_work.h"

namespace tessery::platform {

// What becomes of a question to the page: `on_answer` when it has answered,
// `on_silence` when it hangs. At most one of them is called.
struct PageAnswerHandlers {
  std::function<void()> on_answer;
  std::function<void()> on_silence;
};

// How a question to the page ended without a judgement of its silence.
enum class PageReply { kAnswered, kGone };

// Asks a question of the page: `ask` sends it and calls the function it is
// given once the page has answered, or has gone instead (which calls neither
// handler). The page hangs when it neither answers
// nor works (`read` tells its processor time) for `limits.silence`, or when
// it has not answered after `limits.working` though it works. A page that is
// busy with work that waits (a save on the host) still answers; one that
// draws a large board for seconds works. REQUIRES: the main thread.
void await_page_answer(std::function<void(std::function<void(PageReply)>)> ask,
                       PageAnswerHandlers handlers, PageLimits limits = {},
                       WorkWatch::Reading read = web_process_time);

// The question above as a trivial script run in the page of `view`. When the
// web process ends instead of answering, neither handler is called: the view
// reports that by itself.
void expect_page_answer(WebKitWebView* view, PageAnswerHandlers handlers, PageLimits limits = {});

}  // namespace tessery::platform
