// How code on other threads reaches the main thread, which alone touches the
// window and the browser view.
#pragma once

#include <functional>

namespace tessery {

class MainThread {
 public:
  virtual ~MainThread() = default;
  // Runs `task` on the main thread's loop later. Callable from any thread;
  // never waits.
  virtual void post(std::function<void()> task) = 0;
  virtual bool is_current() const = 0;
};

// Runs posted work at once on the calling thread. For tests without a loop.
class InlineMainThread final : public MainThread {
 public:
  void post(std::function<void()> task) override { task(); }
  bool is_current() const override { return true; }
};

}  // namespace tessery
