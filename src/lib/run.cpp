#include "run.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "app/shell_events.h"
#include "app/startup.h"
#include "core/exit_status.h"
#include "core/os/file_system.h"
#include "core/page/page_file_table.h"
#include "core/worker_pool.h"
#include "platform/app_window.h"
#include "platform/board_claim.h"
#include "platform/browser_context.h"
#include "platform/end_signals.h"
#include "platform/event_loop.h"
#include "platform/fatal_messages.h"
#include "platform/gtk_main_thread.h"
#include "platform/launcher_gio.h"
#include "platform/missing_runtime_dialog.h"
#include "platform/runtime_check.h"
#include "platform/unanswered_run_dialog.h"

namespace tessery {
namespace {

[[noreturn]] void fail(const std::string& report) {
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stderr);
  std::exit(kExitFailure);
}

struct Startup {
  std::shared_ptr<AppState> state;
  std::shared_ptr<ShellEvents> events;
  bool runtime_installed = false;
  bool done = false;
};

Result<void> create_windows(Startup& startup) {
  AppState& state = *startup.state;
  WebKitWebContext* context = nullptr;  // one for the process, never released
  for (const WindowSettings& settings : windows_to_create(state)) {
    if (!startup.runtime_installed) {
      platform::show_missing_runtime_dialog();
      return make_error("the WebKitGTK runtime is not installed");
    }
    if (!context) {
      // A driver's session takes over the view of the first window.
      std::string first = settings.label;
      context = platform::create_browser_context(
          state.context().config.identifier, state.context().page_files, startup.events,
          [&state, first] {
            auto window =
                std::dynamic_pointer_cast<platform::GtkHostWindow>(state.windows().find(first));
            return window ? window->view() : nullptr;
          });
    }
    Result<std::shared_ptr<platform::GtkHostWindow>> window =
        platform::build_app_window(startup.events, settings, context);
    if (!window) return window.error();
  }
  return {};
}

gboolean on_loop_started(gpointer data) {
  auto* startup = static_cast<Startup*>(data);
  if (startup->done) return G_SOURCE_REMOVE;
  startup->done = true;
  if (auto r = create_windows(*startup); !r) {
    std::fprintf(stderr, "Failed to setup app: %s\n", r.error().message.c_str());
    platform::end_event_loop(kExitFailure);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

void run(int argc, char** argv) {
  platform::end_on_fatal_messages();
  AppServices services;
  services.main_thread = std::make_shared<platform::GtkMainThread>();
  services.launcher = platform::make_gio_launcher();
  services.fs = &FileSystem::real();
  services.pool = &WorkerPool::shared();
  Result<std::shared_ptr<AppState>> prepared =
      prepare_app(compiled_page_files(), std::move(services));
  if (!prepared) fail(prepared.error().message);
  std::shared_ptr<AppState> state = std::move(*prepared);

  // The event loop lives on the process's main thread.
  if (!platform::on_process_main_thread()) {
    fail("failed to run the application: the event loop must be created on the main thread");
  }
  // Keeping a window above others is an X11 request: prefer X11 (XWayland
  // under a Wayland desktop).
  gdk_set_allowed_backends("x11,*");
  // One window per board: a second start on the same board raises the
  // running window and ends here, before it makes a window of its own.
  platform::BoardClaim claim = platform::claim_board(
      state->context().config.identifier, [state](const std::string& startup_id) {
        platform::raise_windows(state->windows(), startup_id);
      });
  if (claim != platform::BoardClaim::Owned) {
    // Started from the desktop's launcher, the user sees no standard error.
    if (claim == platform::BoardClaim::OwnedElsewhereUnanswered &&
        gtk_init_check(nullptr, nullptr)) {
      platform::show_unanswered_run_dialog();
    }
    std::exit(kExitDone);
  }
  // The toolkit is not given the command line: arguments change nothing.
  if (!gtk_init_check(nullptr, nullptr)) {
    fail("failed to run the application: cannot open the display");
  }
  platform::take_end_signals([state] {
    std::size_t asked = 0;
    for (const std::string& label : state->windows().labels()) {
      if (auto window = state->windows().find(label); window && !window->is_destroyed()) {
        window->request_close();
        ++asked;
      }
    }
    return asked;
  });
  Startup startup{state, make_shell_events(state), platform::engine_runtime_present()};

  std::vector<std::string> arguments(argv, argv + argc);
  if (auto r = finish_app_setup(*state, std::move(arguments)); !r) fail(r.error().message);

  g_idle_add_full(G_PRIORITY_HIGH, on_loop_started, &startup, nullptr);
  int code = platform::run_event_loop();
  // No destructor of the application state runs: the process ends here.
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace tessery
