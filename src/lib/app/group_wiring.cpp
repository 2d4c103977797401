// The operation groups and the window-event road.
#include <mutex>

#include "app/app_state.h"
#include "app/wiring.h"
#include "context/app_context.h"
#include "core/bridge/init_scripts.h"
#include "core/bridge/script_group.h"
#include "core/ops/event/close_road.h"
#include "core/ops/event/event_group.h"
#include "core/ops/event/listener_registry.h"
#include "core/ops/fs/fs_group.h"
#include "core/ops/opener/opener_group.h"
#include "core/ops/window/window_group.h"
#include "core/permissions/command_authority.h"

namespace tessery {
namespace {

// The file and opener groups are made before the application context
// exists; they reach its command authority through this link, which the
// window-event wiring fills once the state is complete.
struct AuthorityLink {
  std::mutex mutex;
  std::shared_ptr<CommandAuthority> authority;

  std::shared_ptr<CommandAuthority> get() {
    std::lock_guard lock(mutex);
    return authority;
  }
};

AuthorityLink& authority_link() {
  static auto* link = new AuthorityLink();
  return *link;
}

FolderContext folder_context() {
  FolderContext folders;
  if (auto config = build_config()) folders.identifier = config->identifier;
  return folders;
}

template <typename Lists, typename Entry>
Result<Lists> to_lists(Result<ScopeEntries<Entry>> entries) {
  if (!entries) return entries.error();
  return Lists{std::move(entries->allow), std::move(entries->deny)};
}

template <typename Lists, typename Entry>
std::function<Result<Lists>(const CommandCall&)> command_scope() {
  return [](const CommandCall& call) -> Result<Lists> {
    auto authority = authority_link().get();
    if (!authority) return Lists{};
    static const ScopeConverter<Entry> convert = [](const Json& v) { return Entry::from_json(v); };
    return to_lists<Lists>(authority->command_scope_for<Entry>(call.grants, convert));
  };
}

template <typename Lists, typename Entry>
std::function<Result<Lists>(const CommandCall&)> global_scope(const char* group) {
  return [group](const CommandCall&) -> Result<Lists> {
    auto authority = authority_link().get();
    if (!authority) return Lists{};
    static const ScopeConverter<Entry> convert = [](const Json& v) { return Entry::from_json(v); };
    return to_lists<Lists>(authority->global_scope_for<Entry>(group, convert));
  };
}

ViewScriptSink script_sink(AppState& state) {
  return [&state](const std::string& view, std::string script) {
    state.evaluate_script(view, std::move(script));
  };
}

// The listen script must reach a view that still exists.
ScriptHandOff script_hand_off(AppState& state) {
  return [&state](const std::string& view, std::string script) -> Result<void> {
    auto window = state.windows().find(view);
    if (!window || window->is_destroyed()) {
      return make_error("cannot evaluate the script: webview " + view + " not found");
    }
    state.evaluate_script(view, std::move(script));
    return {};
  };
}

}  // namespace

std::shared_ptr<OperationGroup> make_opener_group() {
  OpenerGroup::Settings settings;
  settings.folders = folder_context();
  settings.command_scope = command_scope<OpenerScopeLists, OpenerScopeEntry>();
  settings.global_scope = global_scope<OpenerScopeLists, OpenerScopeEntry>("opener");
  return std::make_shared<OpenerGroup>(std::move(settings));
}

std::shared_ptr<OperationGroup> make_fs_group() {
  FsGroup::Settings settings;
  settings.folders = folder_context();
  settings.global_scope = global_scope<PathScopeLists, PathScopeEntry>("fs");
  settings.command_scope = command_scope<PathScopeLists, PathScopeEntry>();
  return std::make_shared<FsGroup>(std::move(settings));
}

std::shared_ptr<OperationGroup> make_builtin_group(std::string_view name, AppState& state) {
  if (name == "window") return std::make_shared<WindowGroup>(state.windows(), state.main_thread());
  if (name == "path") return std::make_shared<ScriptOnlyGroup>("path", path_init_script());
  if (name == "event") {
    return std::make_shared<EventGroup>(state.values().get<ListenerRegistry>(),
                                        script_hand_off(state));
  }
  return std::make_shared<EmptyGroup>(std::string(name));
}

void wire_window_events(AppState& state) {
  {
    std::lock_guard lock(authority_link().mutex);
    authority_link().authority = state.context().authority;
  }
  auto listeners = state.values().get<ListenerRegistry>();
  state.keep_open_on_close = [listeners](const std::string& label) {
    return close_is_held_open(*listeners, label);
  };
  state.on_document_changed = [listeners](const std::string& view) {
    listeners->begin_document(view);
  };
  state.on_close_requested = [&state, listeners](const std::string& label) {
    emit_to_window_listeners(*listeners, script_sink(state), label,
                             std::string(kCloseRequestedEvent), nullptr);
  };
  state.on_window_event = [&state, listeners](const WindowEvent& event) {
    if (event.kind == WindowEvent::Kind::DragDrop && event.payload.contains("paths")) {
      // Dropped files and folders become reachable for the file operations.
      auto fs = std::dynamic_pointer_cast<FsGroup>(state.groups().find("fs"));
      for (const Json& path : event.payload["paths"]) {
        if (fs && path.is_string()) {
          fs->standing_scope().allow_dropped(path.get<std::string>(), FileSystem::real());
        }
      }
    }
    emit_to_window_listeners(*listeners, script_sink(state), event.label,
                             std::string(window_event_name(event.kind)), event.payload);
  };
}

}  // namespace tessery
