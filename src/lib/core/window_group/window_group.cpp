/*
 * Runs the "window" group's two operations. `handle` picks a member, then queues it on a worker
 * pool. The task resolves the target window, checks arguments, posts the change to the main thread
 * and answers null right away.
 */
#include "core/window_group/window_group.h"

#include "core/bridge/argument_reader.h"
#include "core/bridge/init_scripts.h"

namespace tessery {

WindowGroup::WindowGroup(WindowRegistry& windows, MainThread& main_thread, WorkerPool* pool)
    : windows_(windows), main_thread_(main_thread), pool_(pool) {}

std::string WindowGroup::init_script() const { return window_init_script(); }

bool WindowGroup::handle(std::string_view operation, CommandCall& call) {
  // Unknown operations return false before anything is queued.
  void (WindowGroup::*run)(CommandCall&) = nullptr;
  if (operation == "set_always_on_top") {
    run = &WindowGroup::set_always_on_top;
  } else if (operation == "destroy") {
    run = &WindowGroup::destroy;
  } else {
    return false;
  }
  WorkerPool& pool = pool_ ? *pool_ : WorkerPool::shared();
  // The call is copied into the task, and `this` must outlive it.
  pool.spawn([this, run, call]() mutable { (this->*run)(call); });
  return true;
}

Result<std::shared_ptr<HostWindow>> WindowGroup::resolve(const CommandCall& call) const {
  auto label = read_optional_argument<std::string>(call, "label");
  if (!label) return label.error();
  // Each view lives in the window of the same label.
  const std::string& name =
      label.value() && !label.value()->empty() ? *label.value() : call.message.webview;
  auto window = windows_.find(name);
  if (!window) return make_error("window not found");
  return window;
}

void WindowGroup::set_always_on_top(CommandCall& call) {
  auto window = resolve(call);
  if (!window) return call.reply.answer_error_text(window.error().message);
  auto value = read_argument<bool>(call, "value");
  if (!value) return call.reply.answer_error_text(value.error().message);
  // The reply does not wait for this post, so a null answer does not mean the change has happened.
  main_thread_.post([window = window.value(), on_top = value.value()] {
    // The window manager is asked only when the flag really changes.
    if (window->is_destroyed() || window->is_always_on_top() == on_top) return;
    window->set_always_on_top(on_top);
  });
  call.reply.answer_value(nullptr);
}

void WindowGroup::destroy(CommandCall& call) {
  auto window = resolve(call);
  if (!window) return call.reply.answer_error_text(window.error().message);
  main_thread_.post([window = window.value()] { window->destroy(); });
  call.reply.answer_value(nullptr);
}

}  // namespace tessery
