// A window with its browser view, on GTK and WebKitGTK.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "core/host_window.h"
#include "core/result.h"
#include "core/shell_events.h"

namespace tessery::platform {

// The toolkit window behind `HostWindow`. Main thread only.
class GtkHostWindow final : public HostWindow {
 public:
  GtkHostWindow(std::string label, GtkWindow* window, WebKitWebView* view)
      : label_(std::move(label)), window_(window), view_(view) {}

  std::string label() const override { return label_; }
  void set_always_on_top(bool on_top) override;
  bool is_always_on_top() const override { return always_on_top_; }
  void destroy() override;
  bool is_destroyed() const override { return window_ == nullptr; }
  void request_close() override;
  WindowFacts facts() const override;
  void evaluate_script(const std::string& script) override;

  GtkWindow* gtk_window() const { return window_; }
  // Null once the view has been given up for a notice.
  WebKitWebView* view() const { return view_; }
  // Destroys the view and shows `notice`, one plain line, in its place.
  void replace_view_with_notice(const std::string& notice);
  // Called once the toolkit has destroyed the window.
  void forget_widgets() {
    window_ = nullptr;
    view_ = nullptr;
  }

 private:
  std::string label_;
  GtkWindow* window_;
  WebKitWebView* view_;
  bool always_on_top_ = false;
};

// Builds the window of `window_settings` with its view in `context`, reports it to
// `events` (which then hears everything the window and its view report),
// loads the page and shows it. The last window destroyed ends the loop with
// exit code 0. The window holds `events`. REQUIRES: the main thread.
Result<std::shared_ptr<GtkHostWindow>> build_app_window(std::shared_ptr<ShellEvents> events,
                                                        const WindowSettings& window_settings,
                                                        WebKitWebContext* context);

}  // namespace tessery::platform
