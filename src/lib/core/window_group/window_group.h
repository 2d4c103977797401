// The window operation group "window": set_always_on_top and destroy.
//
// Threads: `handle` runs on the main thread and starts a task of the worker
// pool; the task resolves the window and posts the change itself to the main
// thread without waiting for it, then answers null.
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

  WindowRegistry& windows_;
  MainThread& main_thread_;
  WorkerPool* pool_;
};

}  // namespace tessery
