#include "platform/page_answer.h"

#include <memory>

#include "core/callback_boundary.h"
#include "platform/gobject_ptr.h"

namespace tessery::platform {
namespace {

// Shared by the script's callback and the deadline; whichever comes first
// settles it.
struct Probe {
  std::function<void()> on_silence;
  guint deadline = 0;
  bool settled = false;
};

using ProbeRef = std::shared_ptr<Probe>;

void on_answer(GObject*, GAsyncResult*, gpointer data) {
  std::unique_ptr<ProbeRef> probe(static_cast<ProbeRef*>(data));
  if ((*probe)->settled) return;
  (*probe)->settled = true;
  g_source_remove((*probe)->deadline);
}

gboolean on_deadline(gpointer data) {
  at_callback_boundary("a page that does not answer", [&] {
    Probe& probe = **static_cast<ProbeRef*>(data);
    if (probe.settled) return;
    probe.settled = true;
    probe.on_silence();
  });
  return G_SOURCE_REMOVE;
}

}  // namespace

void expect_page_answer(WebKitWebView* view, std::function<void()> on_silence,
                        std::chrono::milliseconds deadline) {
  auto probe = std::make_shared<Probe>();
  probe->on_silence = std::move(on_silence);
  probe->deadline = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(deadline.count()),
                                       on_deadline, new ProbeRef(probe),
                                       [](gpointer data) { delete static_cast<ProbeRef*>(data); });
  // Cancelled once sent, the script still runs and its answer still comes
  // back, as an error, but unread: reading it would make this process start
  // a script engine of its own.
  auto unread = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  webkit_web_view_evaluate_javascript(view, "0", -1, nullptr, nullptr, unread.get(), on_answer,
                                      new ProbeRef(probe));
  g_cancellable_cancel(unread.get());
}

}  // namespace tessery::platform
