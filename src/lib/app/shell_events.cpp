/*
 * Turns the configured windows into shell window settings and routes the shell's events into the
 * shared application state. AppShellEvents holds that state. Window creation and destruction
 * update its window registry. Close and window events go to the page's listeners through a sink
 * that evaluates scripts in views. Dropped paths widen the fs group's standing scope. Page
 * messages and command requests go to the state's bridge when one is attached; without it,
 * requests get the fallback answer and messages are dropped.
 */
#include "app/shell_events.h"

#include "app/ipc_fallback.h"
#include "app/wiring.h"
#include "core/ops/event/close_road.h"
#include "core/ops/fs/fs_group.h"
#include "core/page/page_serving.h"
#include "core/paths/base_directory.h"

namespace tessery {
namespace {

// An internal value is joined to kPageOrigin with a slash added only when missing: "index.html"
// becomes kPageOrigin plus "/index.html", and "/index.html" is appended as is. External URLs pass
// through unchanged.
std::string page_url(const WindowConfig& config) {
  if (config.url.kind == WindowUrl::Kind::External) return config.url.value;
  const std::string& path = config.url.value;
  std::string url(kPageOrigin);
  if (!path.starts_with("/")) url += '/';
  return url + path;
}

// Where the board lies, so the user can still reach it.
std::string page_lost_notice(const std::string& identifier) {
  FolderContext folders;
  folders.identifier = identifier;
  // If the folder cannot be resolved, the notice keeps only its first sentence.
  Result<std::string> folder = resolve_base_directory(BaseDirectory::AppLocalData, folders);
  std::string notice = "The board could not be shown.";
  if (folder) notice += " Its file is " + *folder + "/app-data.json";
  return notice;
}

class AppShellEvents final : public ShellEvents {
 public:
  explicit AppShellEvents(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

  void window_created(std::shared_ptr<HostWindow> window) override {
    state_->windows().add(std::move(window));
  }

  // The registry is updated before the Destroyed event is emitted, and the count of windows left
  // goes back to the shell.
  std::size_t window_destroyed(const std::string& label) override {
    std::size_t left = state_->windows().remove(label);
    window_event(WindowEvent{label, WindowEvent::Kind::Destroyed, nullptr});
    return left;
  }

  bool keep_open_on_close(const std::string& label) override {
    return close_is_prevented(*state_->listeners(), label);
  }

  void close_requested(const std::string& label) override {
    emit_to_window_listeners(*state_->listeners(), script_sink(), label,
                             std::string(kCloseRequestedEvent), nullptr);
  }

  void window_event(const WindowEvent& event) override {
    // Only drop events with a paths key widen the scope. Non-string entries, or a missing fs
    // group, are skipped, and the event is still emitted to the listeners.
    if (event.kind == WindowEvent::Kind::DragDrop && event.payload.contains("paths")) {
      // Dropped files and folders become reachable for the file operations.
      auto fs = std::dynamic_pointer_cast<FsGroup>(state_->groups().find("fs"));
      for (const Json& path : event.payload["paths"]) {
        if (fs && path.is_string()) {
          fs->standing_scope().allow_dropped(path.get<std::string>(), state_->fs());
        }
      }
    }
    emit_to_window_listeners(*state_->listeners(), script_sink(), event.label,
                             std::string(window_event_name(event.kind)), event.payload);
  }

  // What the old document set up in the host no longer counts.
  void document_committed(const std::string& label) override {
    state_->listeners()->begin_document(label);
  }
  void web_process_gone(const std::string& label) override {
    state_->listeners()->begin_document(label);
  }

  void script_message(const std::string& label, const std::string& document_url,
                      const std::string& text) override {
    if (const auto& bridge = state_->bridge()) bridge->handle_message(label, document_url, text);
  }

  void command_request(ProtocolRequest request, Responder responder) override {
    const auto& bridge = state_->bridge();
    // Without a bridge the request is answered at once and is never parsed.
    if (!bridge) return responder.respond(answer_ipc_without_bridge(request));
    // The protocol road does not say which view sent a request; the only
    // view is the one of the window `main`.
    bridge->handle_ipc_request(kMainLabel, std::move(request), std::move(responder));
  }

 private:
  // The sink holds its own copy of the shared state pointer, so the state outlives any sink still
  // in use.
  ViewScriptSink script_sink() const {
    return [state = state_](const std::string& view, std::string script) {
      state->evaluate_script(view, std::move(script));
    };
  }

  std::shared_ptr<AppState> state_;
};

}  // namespace

// Windows with create unset are skipped. Every window made gets the same lost-page notice and
// start-up scripts, and the icon fields keep their defaults when the context has no default icon.
std::vector<WindowSettings> windows_to_create(const AppState& state) {
  std::vector<WindowSettings> all;
  for (const WindowConfig& config : state.context().config.app.windows) {
    if (!config.create) continue;
    WindowSettings settings;
    settings.label = config.label;
    settings.title = config.title;
    settings.width = static_cast<int>(config.width);
    settings.height = static_cast<int>(config.height);
    settings.resizable = config.resizable;
    settings.decorations = config.decorations;
    settings.always_on_top = config.always_on_top;
    settings.center = config.center;
    settings.visible = config.visible;
    settings.focus = config.focus;
    settings.drag_drop_enabled = config.drag_drop_enabled;
    settings.javascript_enabled = !config.javascript_disabled;
    settings.user_agent = config.user_agent;
    settings.page_url = page_url(config);
    settings.page_lost_notice = page_lost_notice(state.context().config.identifier);
    settings.startup_scripts = state.startup_scripts();
    if (const auto& icon = state.context().default_window_icon) {
      settings.icon_rgba = icon->rgba;
      settings.icon_width = icon->width;
      settings.icon_height = icon->height;
    }
    all.push_back(std::move(settings));
  }
  return all;
}

std::shared_ptr<ShellEvents> make_shell_events(std::shared_ptr<AppState> state) {
  return std::make_shared<AppShellEvents>(std::move(state));
}

}  // namespace tessery
