// The one shared application state the host runs from after start-up. Made
// once from the invoke key, the context and the services it is given;
// shared by reference counting between the main thread, tasks and operation
// groups.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "core/bridge/command_bridge.h"
#include "core/command.h"
#include "core/group_registry.h"
#include "core/host_window.h"
#include "core/main_thread.h"
#include "core/ops/event/listener_registry.h"
#include "core/ops/opener/launcher.h"
#include "core/os/file_system.h"
#include "core/worker_pool.h"

namespace tessery {

// The host's handler of bare commands: returns whether it took the command.
using CommandHandler = std::function<bool(CommandCall&)>;

// What the application is handed rather than reaching for: the main loop,
// the desktop's launcher, the file system and the worker pool. The file
// system and the pool outlive the state.
struct AppServices {
  std::shared_ptr<MainThread> main_thread;
  std::shared_ptr<Launcher> launcher;  // null: the opener's hand-overs fail
  FileSystem* fs = nullptr;
  WorkerPool* pool = nullptr;
};

class AppState {
 public:
  // `bridge_scripts` are the command bridge's start-up scripts with the key
  // written in. REQUIRES: services.main_thread, fs and pool set.
  AppState(std::string invoke_key, std::vector<std::string> bridge_scripts,
           CommandHandler command_handler, AppContext context, AppServices services);

  const AppContext& context() const { return context_; }
  // Never written anywhere but into the bridge scripts.
  const std::string& invoke_key() const { return invoke_key_; }
  MainThread& main_thread() const { return *services_.main_thread; }
  const std::shared_ptr<Launcher>& launcher() const { return services_.launcher; }
  FileSystem& fs() const { return *services_.fs; }
  WorkerPool& pool() const { return *services_.pool; }

  GroupRegistry& groups() { return groups_; }
  const GroupRegistry& groups() const { return groups_; }
  WindowRegistry& windows() { return windows_; }
  // The page's event listeners, shared by the event group and the window
  // events. Callable from any thread.
  const std::shared_ptr<ListenerRegistry>& listeners() const { return listeners_; }

  // The host's handler of bare commands; an empty one declines everything.
  // Main thread only.
  bool handle_bare_command(CommandCall& call) const {
    return command_handler_ && command_handler_(call);
  }

  // The command line as read at start-up; nothing reads it.
  const std::vector<std::string>& arguments() const { return arguments_; }
  // Set once during start-up, before the loop runs.
  void set_arguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }

  // The command bridge, attached last during start-up (before the loop
  // runs); null until then. Read on the main thread.
  const std::shared_ptr<const CommandBridge>& bridge() const { return bridge_; }
  void attach_bridge(std::shared_ptr<const CommandBridge> bridge) { bridge_ = std::move(bridge); }

  // The run is on its way out from the moment a close request was held open
  // for the page's last save; a later start that asks it to raise its window
  // is told so and waits for it to end. A close that does not end (the page
  // keeps its window to show that the save failed) counts for `kClosingFor`,
  // after which the run takes raise requests again. Main thread only.
  static constexpr std::chrono::seconds kClosingFor{30};
  void note_close_held() { close_held_at_ = std::chrono::steady_clock::now(); }
  bool closing() const {
    return close_held_at_ && std::chrono::steady_clock::now() - *close_held_at_ < kClosingFor;
  }

  // The scripts injected at the start of every document, in order: the
  // bridge's, then each registered group's init script in registry order.
  std::vector<std::string> startup_scripts() const;

  // Runs `script` in the page of the view `view_label`. Callable from any
  // thread: it always goes through the main loop, and a view that has gone
  // by then is skipped.
  void evaluate_script(const std::string& view_label, std::string script);

 private:
  AppContext context_;
  AppServices services_;
  std::string invoke_key_;
  std::vector<std::string> bridge_scripts_;
  CommandHandler command_handler_;
  GroupRegistry groups_;
  WindowRegistry windows_;
  std::shared_ptr<ListenerRegistry> listeners_ = std::make_shared<ListenerRegistry>();
  std::vector<std::string> arguments_;
  std::shared_ptr<const CommandBridge> bridge_;
  std::optional<std::chrono::steady_clock::time_point> close_held_at_;
};

}  // namespace tessery
