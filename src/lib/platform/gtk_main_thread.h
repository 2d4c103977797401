// Posting work to the GLib main loop of the process's main thread.
#pragma once

#include "core/main_thread.h"

namespace tessery::platform {

// The process's main thread is the one whose thread id equals the process id.
bool on_process_main_thread();

class GtkMainThread final : public MainThread {
 public:
  // Queues the task on the default main context; it never runs inline, so a
  // caller on the main thread sees it run after it returns to the loop.
  void post(std::function<void()> task) override;
  bool is_current() const override { return on_process_main_thread(); }
};

}  // namespace tessery::platform
