// The window operation group "window": set_always_on_top, destroy and
// close, and the queries of a window's state (title, sizes, positions, scale
// and state flags, the open windows).
//
// Threads: `handle` runs on the main thread. A change starts a task of the
// worker pool, which resolves the window and posts the change itself to the
// main thread without waiting for it, then answers null. A query answers at
// once, on the main thread, where the window may be read; a query the
// platform has no answer for is left to the bridge ("Command {} not found").
#pragma once

#include "core/command.h"
#include "core/host_window.h"
#include "core/main_thread.h"
#include "core/worker_pool.h"

namespace tessery {

class WindowGroup final : public OperationGroup {
 public:
  // REQUIRES: `windows` and `main_thread` outlive the group and its tasks.
  WindowGroup(WindowRegistry& windows, MainThread& main_thread, WorkerPool* pool = nullptr);

  std::string name() const override { return "window"; }
  bool handle(std::string_view operation, CommandCall& call) override;
  std::string init_script() const override;

 private:
  // `label` absent, null or empty: the window of the calling view.
  Result<std::shared_ptr<HostWindow>> resolve(const CommandCall& call) const;
  void set_always_on_top(CommandCall& call);
  void destroy(CommandCall& call);
  void close(CommandCall& call);
  // REQUIRES: the main thread. Returns whether the query was taken.
  bool query(std::string_view operation, CommandCall& call);

  WindowRegistry& windows_;
  MainThread& main_thread_;
  WorkerPool* pool_;
};

}  // namespace tessery
