// The host's view of one native window, and the registry of open windows.
// The platform layer implements `HostWindow` over its toolkit window; tests
// put fakes behind the same interface.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tessery {

// Evaluates a script in the view with that label. May be called from any
// thread; the implementation evaluates on the main thread.
using ViewScriptSink = std::function<void(const std::string& webview, std::string script)>;

// What a window can tell about itself, for the window group's queries. A
// field without a value is one the platform cannot give. Sizes and positions
// are in device pixels.
struct WindowFacts {
  struct Pair {
    int first = 0;
    int second = 0;
  };
  std::optional<std::string> title;
  std::optional<Pair> inner_size, outer_size, inner_position, outer_position;
  std::optional<double> scale_factor;
  std::optional<bool> focused, maximized, minimized, fullscreen, visible, decorated, resizable,
      maximizable, minimizable, closable, enabled;
  std::optional<std::string> theme;  // "light" or "dark"
};

// Every member except `label()` must be called on the main thread. The
// registry hands out shared pointers; a window that has been destroyed stays
// a valid object whose calls do nothing.
class HostWindow {
 public:
  virtual ~HostWindow() = default;
  virtual std::string label() const = 0;
  virtual void set_always_on_top(bool on_top) = 0;
  virtual bool is_always_on_top() const = 0;
  // Destroys the window and its browser view without a close request.
  virtual void destroy() = 0;
  virtual bool is_destroyed() const = 0;
  // Asks the window to close as its close button does (the close road runs).
  virtual void request_close() {}
  virtual WindowFacts facts() const { return {}; }
  // Runs `script` in the page of the window's view, without waiting for it
  // and without its result. Does nothing once the window is destroyed.
  virtual void evaluate_script(const std::string& script) { (void)script; }
};

// What happened to a window, reported by the shell (see ShellEvents) on the
// main thread. Close requests do not travel here: they take the close road
// (keep-open test, then the close-requested notice).
struct WindowEvent {
  enum class Kind {
    Resized,             // payload {"width", "height"}: inner size in device pixels
    Moved,               // payload {"x", "y"}: outer position in device pixels
    Focused,             // payload null
    Blurred,             // payload null
    ScaleFactorChanged,  // payload {"scaleFactor", "size": {"width", "height"}}
    Destroyed,           // payload null; the window has left the registry
    DragEnter,           // payload {"paths": [...], "position": {"x", "y"}}
    DragOver,            // payload {"position": {"x", "y"}}
    DragDrop,            // payload {"paths": [...], "position": {"x", "y"}}
    DragLeave,           // payload null
    ThemeChanged,        // payload "light" or "dark"
  };
  std::string label;
  Kind kind;
  nlohmann::json payload;
};

// The open windows by label, in creation order. Callable from any thread.
class WindowRegistry {
 public:
  void add(std::shared_ptr<HostWindow> window);
  // Removes the window of that label; returns how many windows are left.
  std::size_t remove(const std::string& label);
  std::shared_ptr<HostWindow> find(const std::string& label) const;
  std::vector<std::string> labels() const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<HostWindow>> windows_;
};

}  // namespace tessery
