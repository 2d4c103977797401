// The operation groups.
#include "app/app_state.h"
#include "app/wiring.h"
#include "core/bridge/init_scripts.h"
#include "core/bridge/script_group.h"
#include "core/ops/event/event_group.h"
#include "core/ops/fs/fs_group.h"
#include "core/ops/opener/opener_group.h"
#include "core/ops/window/window_group.h"
#include "core/permissions/command_authority.h"

namespace tessery {
namespace {

// Only the identifier is filled in from the config; the other FolderContext fields keep their
// defaults.
FolderContext folder_context(const AppState& state) {
  FolderContext folders;
  folders.identifier = state.context().config.identifier;
  return folders;
}

// Moves the allow and deny entries, in that order, into Lists; an error is passed through
// unchanged.
template <typename Lists, typename Entry>
Result<Lists> to_lists(Result<ScopeEntries<Entry>> entries) {
  if (!entries) return entries.error();
  return Lists{std::move(entries->allow), std::move(entries->deny)};
}

template <typename Lists, typename Entry>
std::function<Result<Lists>(const CommandCall&)> command_scope(
    std::shared_ptr<CommandAuthority> authority) {
  // Without an authority, every call gets empty scope lists. Otherwise the scope is read from the
  // grants attached to this call.
  return [authority](const CommandCall& call) -> Result<Lists> {
    if (!authority) return Lists{};
    // The converter is static, so one instance is shared by every lambda made from the same
    // Lists/Entry instantiation.
    static const ScopeConverter<Entry> convert = [](const Json& v) { return Entry::from_json(v); };
    return to_lists<Lists>(authority->command_scope_for<Entry>(call.grants, convert));
  };
}

template <typename Lists, typename Entry>
std::function<Result<Lists>(const CommandCall&)> global_scope(
    std::shared_ptr<CommandAuthority> authority, const char* group) {
  // The global scope depends only on the group name, not on the call. The name is held as a raw
  // pointer, and the callers pass string literals.
  return [authority, group](const CommandCall&) -> Result<Lists> {
    if (!authority) return Lists{};
    static const ScopeConverter<Entry> convert = [](const Json& v) { return Entry::from_json(v); };
    return to_lists<Lists>(authority->global_scope_for<Entry>(group, convert));
  };
}

// The listen script must reach a view that still exists.
ScriptHandOff script_hand_off(AppState& state) {
  // Checking here lets the caller get an error right away. `evaluate_script` checks again on the
  // main loop, because the view may go away in between.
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

std::shared_ptr<OperationGroup> make_opener_group(const AppState& state) {
  const auto& authority = state.context().authority;
  OpenerGroup::Settings settings;
  settings.folders = folder_context(state);
  settings.command_scope = command_scope<OpenerScopeLists, OpenerScopeEntry>(authority);
  settings.global_scope = global_scope<OpenerScopeLists, OpenerScopeEntry>(authority, "opener");
  // The launcher may be null.
  settings.launcher = state.launcher();
  settings.fs = &state.fs();
  settings.pool = &state.pool();
  return std::make_shared<OpenerGroup>(std::move(settings));
}

std::shared_ptr<OperationGroup> make_fs_group(const AppState& state) {
  const auto& authority = state.context().authority;
  FsGroup::Settings settings;
  settings.folders = folder_context(state);
  settings.global_scope = global_scope<PathScopeLists, PathScopeEntry>(authority, "fs");
  settings.command_scope = command_scope<PathScopeLists, PathScopeEntry>(authority);
  settings.fs = &state.fs();
  settings.pool = &state.pool();
  return std::make_shared<FsGroup>(std::move(settings));
}

// Any name that is not matched gets a script-only group with an empty script, so every name yields
// a group.
std::shared_ptr<OperationGroup> make_builtin_group(std::string_view name, AppState& state) {
  if (name == "window") {
    // The window group holds references to the state's window registry and main thread.
    return std::make_shared<WindowGroup>(state.windows(), state.main_thread(), &state.pool());
  }
  if (name == "path") return std::make_shared<ScriptOnlyGroup>("path", path_init_script());
  if (name == "event") {
    return std::make_shared<EventGroup>(state.listeners(), script_hand_off(state), &state.pool());
  }
  return std::make_shared<ScriptOnlyGroup>(std::string(name), std::string());
}

}  // namespace tessery
