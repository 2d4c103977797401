// The one door between the toolkit shell and the application: what the shell
// needs to make a window, and what it reports about its windows, their views
// and what their pages send. The platform layer calls `ShellEvents`; the app
// layer implements it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/host_window.h"
#include "core/protocol.h"

namespace tessery {

// One window with its browser view, as plain values taken from the
// configuration. The window and its one view share the label.
struct WindowSettings {
  std::string label;
  std::string title;
  int width = 800, height = 600;  // default size, in toolkit units
  bool resizable = true;
  bool decorations = true;
  bool always_on_top = false;
  bool center = false;
  bool visible = true;
  bool focus = true;
  bool drag_drop_enabled = true;
  bool javascript_enabled = true;
  std::optional<std::string> user_agent;
  // The address loaded at first, and again when the page's web process ends.
  std::string page_url;
  // One plain line shown in place of the page once its web process has
  // ended too often to be started again.
  std::string page_lost_notice;
  // Injected at the start of every document, in order.
  std::vector<std::string> startup_scripts;
  // Rows from the top, 4 bytes a pixel, not premultiplied; empty: no icon.
  // The pixels are borrowed: they must live as long as the window.
  std::span<const std::uint8_t> icon_rgba;
  std::uint32_t icon_width = 0, icon_height = 0;
};

// Every member is called on the main thread, from the toolkit's callbacks;
// none may throw.
class ShellEvents {
 public:
  virtual ~ShellEvents() = default;

  // The shell has made `window`, before its page loads.
  virtual void window_created(std::shared_ptr<HostWindow> window) = 0;
  // The toolkit has destroyed the window of `label` (its calls do nothing
  // now). Returns how many windows are left.
  virtual std::size_t window_destroyed(const std::string& label) = 0;

  // Asked on every close request: keep the window open?
  virtual bool keep_open_on_close(const std::string& label) = 0;
  // Told after the keep-open test of every close request, whether or not the
  // window stays.
  virtual void close_requested(const std::string& label) = 0;
  // Every other window event: size, position, focus, scale, theme, drags and
  // drops.
  virtual void window_event(const WindowEvent& event) = 0;

  // The view of `label` shows a new document.
  virtual void document_committed(const std::string& label) = 0;
  // The web process of the view of `label` has ended; its document is gone.
  virtual void web_process_gone(const std::string& label) = 0;

  // A text the page posted on the view's string-message channel, with the
  // address of the view's document.
  virtual void script_message(const std::string& label, const std::string& document_url,
                              const std::string& text) = 0;
  // A request of the command protocol. The responder may be answered later,
  // from any thread.
  virtual void command_request(ProtocolRequest request, Responder responder) = 0;
};

}  // namespace tessery
