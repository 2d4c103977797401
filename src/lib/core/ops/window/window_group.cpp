/*
 * Serves window operations for the views. set_always_on_top, destroy and close run as worker-pool
 * tasks that find the window, post the change to the main thread and answer null at once, before
 * the change is made. Every other name goes to query, which answers on the thread that called
 * handle, from the registry's labels or from the window's facts. resolve picks the window named by
 * the `label` argument, or else the one with the calling view's label.
 */
#include "core/ops/window/window_group.h"

#include <algorithm>

#include "core/argument_reader.h"
#include "core/bridge/init_scripts.h"

namespace tessery {

// A null pool is replaced by the shared pool each time handle dispatches, not here.
WindowGroup::WindowGroup(WindowRegistry& windows, MainThread& main_thread, WorkerPool* pool)
    : windows_(windows), main_thread_(main_thread), pool_(pool) {}

std::string WindowGroup::init_script() const { return window_init_script(); }

// Names other than the three changing operations fall through to query, whose result says whether
// the call was taken.
bool WindowGroup::handle(std::string_view operation, CommandCall& call) {
  void (WindowGroup::*run)(CommandCall&) = nullptr;
  if (operation == "set_always_on_top") {
    run = &WindowGroup::set_always_on_top;
  } else if (operation == "destroy") {
    run = &WindowGroup::destroy;
  } else if (operation == "close") {
    run = &WindowGroup::close;
  } else {
    return query(operation, call);
  }
  WorkerPool& pool = pool_ ? *pool_ : WorkerPool::shared();
  // The call is copied into the task; plain spawn is used, as these tasks only post to the main
  // thread and never wait on it.
  pool.spawn([this, run, call]() mutable { (this->*run)(call); });
  return true;
}

// A missing or empty `label` selects the calling view's window: a call from view "main" with label
// "" looks up "main". An argument error is returned as it is, and a label the registry does not
// know gives "window not found".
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
  // Every argument is read, label then value, before the window is looked up.
  if (auto label = read_optional_argument<std::string>(call, "label"); !label) {
    return call.reply.answer_error_text(label.error().message);
  }
  // The label is read again inside resolve; the read above only makes a bad label fail before a
  // missing `value`.
  auto value = read_argument<bool>(call, "value");
  if (!value) return call.reply.answer_error_text(value.error().message);
  auto window = resolve(call);
  if (!window) return call.reply.answer_error_text(window.error().message);
  // The posted task holds its own reference to the window, and the reply goes out before the task
  // runs, so success means only that the change was posted.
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
  // Unlike set_always_on_top, neither this task nor the close task checks whether the window is
  // already destroyed.
  main_thread_.post([window = window.value()] { window->destroy(); });
  call.reply.answer_value(nullptr);
}

void WindowGroup::close(CommandCall& call) {
  auto window = resolve(call);
  if (!window) return call.reply.answer_error_text(window.error().message);
  main_thread_.post([window = window.value()] { window->request_close(); });
  call.reply.answer_value(nullptr);
}

namespace {

// Sizes answer as {"width": w, "height": h} and positions as {"x": x, "y": y}, from the two
// members of the pair.
Json size_value(const WindowFacts::Pair& p) { return {{"width", p.first}, {"height", p.second}}; }
Json position_value(const WindowFacts::Pair& p) { return {{"x", p.first}, {"y", p.second}}; }

// The answer of one query from the facts, or null JSON when there is none.
std::optional<Json> fact_answer(std::string_view operation, const HostWindow& window,
                                const WindowFacts& f) {
  // A fact the window did not report gives an empty answer, which query turns into an unhandled
  // call rather than a JSON null.
  auto flag = [](const std::optional<bool>& v) -> std::optional<Json> {
    if (!v) return std::nullopt;
    return Json(*v);
  };
  // This flag is read from the window itself rather than from the facts, so it always has an
  // answer.
  if (operation == "is_always_on_top") return Json(window.is_always_on_top());
  if (operation == "title") return f.title ? std::optional<Json>(*f.title) : std::nullopt;
  if (operation == "theme") return f.theme ? std::optional<Json>(*f.theme) : std::nullopt;
  if (operation == "scale_factor") {
    return f.scale_factor ? std::optional<Json>(*f.scale_factor) : std::nullopt;
  }
  if (operation == "inner_size")
    return f.inner_size ? std::optional(size_value(*f.inner_size)) : std::nullopt;
  if (operation == "outer_size")
    return f.outer_size ? std::optional(size_value(*f.outer_size)) : std::nullopt;
  if (operation == "inner_position") {
    return f.inner_position ? std::optional(position_value(*f.inner_position)) : std::nullopt;
  }
  if (operation == "outer_position") {
    return f.outer_position ? std::optional(position_value(*f.outer_position)) : std::nullopt;
  }
  if (operation == "is_focused") return flag(f.focused);
  if (operation == "is_maximized") return flag(f.maximized);
  if (operation == "is_minimized") return flag(f.minimized);
  if (operation == "is_fullscreen") return flag(f.fullscreen);
  if (operation == "is_visible") return flag(f.visible);
  if (operation == "is_decorated") return flag(f.decorated);
  if (operation == "is_resizable") return flag(f.resizable);
  if (operation == "is_maximizable") return flag(f.maximizable);
  if (operation == "is_minimizable") return flag(f.minimizable);
  if (operation == "is_closable") return flag(f.closable);
  if (operation == "is_enabled") return flag(f.enabled);
  // A name that matches none of the queries gives an empty answer, the same as a missing fact.
  return std::nullopt;
}

}  // namespace

// get_all_windows needs no window and is answered with the registry's labels before any label is
// read.
bool WindowGroup::query(std::string_view operation, CommandCall& call) {
  if (operation == "get_all_windows") {
    call.reply.answer_value(windows_.labels());
    return true;
  }
  auto window = resolve(call);
  if (!window) {
    // Only a query this group knows can fail with "window not found".
    static constexpr std::string_view kKnown[] = {
        "is_always_on_top", "title",          "theme",          "scale_factor", "inner_size",
        "outer_size",       "inner_position", "outer_position", "is_focused",   "is_maximized",
        "is_minimized",     "is_fullscreen",  "is_visible",     "is_decorated", "is_resizable",
        "is_maximizable",   "is_minimizable", "is_closable",    "is_enabled"};
    // An unknown operation whose window is also missing stays unhandled rather than answering
    // "window not found".
    if (std::find(std::begin(kKnown), std::end(kKnown), operation) == std::end(kKnown)) {
      return false;
    }
    call.reply.answer_error_text(window.error().message);
    return true;
  }
  // The facts are fetched once per query; an empty answer, from an unknown name or an unreported
  // fact such as a missing title, leaves the call unhandled with handle returning false.
  auto answer = fact_answer(operation, *window.value(), window.value()->facts());
  if (!answer) return false;
  call.reply.answer_value(*answer);
  return true;
}

}  // namespace tessery
