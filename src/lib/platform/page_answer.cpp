#include "platform/page_answer.h"

#include <memory>

#include "core/callback_boundary.h"
#include "platform/gobject_ptr.h"

namespace tessery::platform {
namespace {

// Shared by the answer and the polls of the work; whichever judges first
// settles it.
struct Probe {
  PageAnswerHandlers handlers;
  PageLimits limits;
  WorkWatch watch;
  WorkWatch::Clock::time_point asked;
  guint poll = 0;
  bool settled = false;
};

using ProbeRef = std::shared_ptr<Probe>;

gboolean on_poll(gpointer data) {
  return at_callback_boundary("a page that does not answer", [&]() -> gboolean {
    Probe& probe = **static_cast<ProbeRef*>(data);
    if (probe.settled) return G_SOURCE_REMOVE;
    auto now = WorkWatch::Clock::now();
    probe.watch.poll(now);
    if (probe.watch.resting(now) < probe.limits.silence &&
        now - probe.asked < probe.limits.working) {
      return G_SOURCE_CONTINUE;
    }
    probe.settled = true;
    probe.poll = 0;
    if (probe.handlers.on_silence) probe.handlers.on_silence();
    return G_SOURCE_REMOVE;
  });
}

void settle(const ProbeRef& probe, PageReply reply) {
  if (probe->settled) return;
  probe->settled = true;
  if (probe->poll) g_source_remove(probe->poll);
  probe->poll = 0;
  if (reply == PageReply::kAnswered && probe->handlers.on_answer) probe->handlers.on_answer();
}

using Settle = std::function<void(PageReply)>;

void on_script_done(GObject*, GAsyncResult*, gpointer data) {
  std::unique_ptr<Settle> settle_question(static_cast<Settle*>(data));
  // The call ends the same way when the web process has gone; a process
  // that is no longer there did not answer.
  at_callback_boundary("the page's answer", [&] {
    (*settle_question)(web_process_time() ? PageReply::kAnswered : PageReply::kGone);
  });
}

}  // namespace

void await_page_answer(std::function<void(Settle)> ask, PageAnswerHandlers handlers,
                       PageLimits limits, WorkWatch::Reading read) {
  auto now = WorkWatch::Clock::now();
  auto probe = std::make_shared<Probe>(
      Probe{std::move(handlers), limits, WorkWatch(std::move(read), now), now});
  probe->poll = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(limits.poll().count()),
                                   on_poll, new ProbeRef(probe),
                                   [](gpointer data) { delete static_cast<ProbeRef*>(data); });
  ask([probe](PageReply reply) { settle(probe, reply); });
}

void expect_page_answer(WebKitWebView* view, PageAnswerHandlers handlers, PageLimits limits) {
  auto ask = [view](Settle settle_question) {
    // Cancelled once sent, the script still runs and its answer still comes
    // back, as an error, but unread: reading it would make this process
    // start a script engine of its own.
    auto unread = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    webkit_web_view_evaluate_javascript(view, "0", -1, nullptr, nullptr, unread.get(),
                                        on_script_done, new Settle(std::move(settle_question)));
    g_cancellable_cancel(unread.get());
  };
  await_page_answer(ask, std::move(handlers), limits);
}

}  // namespace tessery::platform
