// The one shared application state the host runs from after start-up. Made
// once from the builder and the context; shared by reference counting
// between the main thread, tasks and operation groups.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_builder.h"
#include "app/typed_values.h"
#include "context/app_context.h"
#include "core/group_registry.h"
#include "core/host_window.h"
#include "core/main_thread.h"
#include "core/protocol.h"

namespace tessery {

// A text that the page sent over the view's string-message channel.
using ScriptMessageHandler = std::function<void(
    const std::string& view_label, const std::string& document_url, const std::string& text)>;

class AppState {
 public:
  AppState(AppBuilder builder, AppContext context, std::shared_ptr<MainThread> main_thread);

  const AppContext& context() const { return context_; }
  const std::string& invoke_key() const { return invoke_key_; }
  MainThread& main_thread() const { return *main_thread_; }

  GroupRegistry& groups() { return groups_; }
  WindowRegistry& windows() { return windows_; }
  TypedValues& values() { return values_; }

  // The scripts injected at the start of every document, in order: the
  // bridge's, then each registered group's init script in registry order.
  std::vector<std::string> startup_scripts() const;

  // Runs `script` in the page of the view `view_label`. Callable from any
  // thread: it always goes through the main loop, and a view that has gone
  // by then is skipped.
  void evaluate_script(const std::string& view_label, std::string script);

  // Slots. They are filled during start-up, before the loop runs, and called
  // on the main thread only.

  // The host's handler of bare commands; by default it declines everything.
  CommandHandler command_handler;
  // The handler of the command protocol `ipc`.
  ProtocolHandler ipc_handler;
  // Texts posted with window.webkit.messageHandlers.ipc.postMessage.
  ScriptMessageHandler script_message_handler;
  // Asked on every close request: keep the window open? Default: no.
  std::function<bool(const std::string& window_label)> keep_open_on_close = [](const std::string&) {
    return false;
  };
  // Called after the keep-open test on every close request, whether or not
  // the window stays.
  std::function<void(const std::string& window_label)> on_close_requested = [](const std::string&) {
  };
  // Every other window event.
  std::function<void(const WindowEvent&)> on_window_event = [](const WindowEvent&) {};
  // The view shows a new document, or its document is gone (its web process
  // ended): what the old document set up in the host no longer counts.
  std::function<void(const std::string& view_label)> on_document_changed = [](const std::string&) {
  };

  // Set by the platform layer when a view exists: evaluates on the main thread.
  std::function<void(const std::string& view_label, const std::string& script)> script_runner;

 private:
  AppContext context_;
  std::shared_ptr<MainThread> main_thread_;
  std::string invoke_key_;
  std::vector<std::string> bridge_scripts_;
  GroupRegistry groups_;
  WindowRegistry windows_;
  TypedValues values_;
};

}  // namespace tessery
