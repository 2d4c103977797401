#include "platform/app_window.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "core/callback_boundary.h"
#include "core/command.h"
#include "core/exit_status.h"
#include "platform/browser_context.h"
#include "platform/event_loop.h"
#include "platform/foreign_drops.h"
#include "platform/gobject_ptr.h"
#include "platform/gtk_main_thread.h"
#include "platform/page_answer.h"
#include "platform/reload_budget.h"
#include "platform/theme_preference.h"

namespace tessery::platform {
namespace {

constexpr std::size_t kReloadLimit = 3;
constexpr std::chrono::seconds kReloadWindow{60};

// What the window's signal handlers share. Owned by the GtkWindow (freed
// when it is finalised, after every handler has run for the last time).
struct WindowHooks {
  std::shared_ptr<ShellEvents> events;
  std::shared_ptr<GtkHostWindow> window;
  std::string page;  // the page's address, loaded again when its web process ends
  std::string page_lost_notice;
  // A web process that keeps ending is not started again without end.
  ReloadBudget reloads{kReloadLimit, kReloadWindow};
  int width = -1, height = -1, x = 0, y = 0;
  bool position_known = false;
  // A page listener kept the window open on a close request and the page
  // has not answered since. Until it answers, a page that can no longer
  // answer (it hangs, its web process ends, a new document replaces it)
  // does not keep the window; once it has answered, the close is the
  // page's, and a later end of its web process only loads it again.
  bool close_unanswered = false;
  ForeignDrops drops;
};

void emit(WindowHooks* hooks, WindowEvent::Kind kind, nlohmann::json payload = nullptr) {
  hooks->events->window_event(WindowEvent{hooks->window->label(), kind, std::move(payload)});
}

// The hooks of a window that has not been destroyed, or null.
WindowHooks* hooks_of(const std::weak_ptr<GtkHostWindow>& window) {
  auto shown = window.lock();
  if (!shown || shown->is_destroyed()) return nullptr;
  return static_cast<WindowHooks*>(
      g_object_get_data(G_OBJECT(shown->gtk_window()), "tessery-window-hooks"));
}

// Every handler below is called from the toolkit's C code, which an
// exception must not cross.

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  return at_callback_boundary("the window's close request", [&]() -> gboolean {
    auto* hooks = static_cast<WindowHooks*>(data);
    const std::string label = hooks->window->label();
    WebKitWebView* view = hooks->window->view();
    bool keep_open = view && hooks->events->keep_open_on_close(label);
    hooks->events->close_requested(label);
    if (!keep_open) return FALSE;
    // A page that hangs must not keep the window: it would never destroy it.
    // The engine's own word on that comes late, and it says so of a page
    // that is only busy as well, so the page is asked for an answer. One
    // that answers keeps the window for as long as its save takes.
    hooks->close_unanswered = true;
    std::weak_ptr<GtkHostWindow> window = hooks->window;
    auto answered = [window] {
      if (WindowHooks* open = hooks_of(window)) open->close_unanswered = false;
    };
    auto hangs = [window] {
      if (auto held = window.lock(); held && !held->is_destroyed()) held->destroy();
    };
    expect_page_answer(view, {.on_answer = answered, .on_silence = hangs});
    return TRUE;
  });
}

void on_destroy(GtkWidget*, gpointer data) {
  at_callback_boundary("the window's destruction", [&] {
    auto* hooks = static_cast<WindowHooks*>(data);
    if (hooks->window->is_destroyed()) return;
    hooks->window->forget_widgets();
    if (hooks->events->window_destroyed(hooks->window->label()) == 0) end_event_loop(kExitDone);
  });
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  return at_callback_boundary("a window event", [&]() -> gboolean {
    auto* hooks = static_cast<WindowHooks*>(data);
    int scale = gtk_widget_get_scale_factor(widget);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    if (width != hooks->width || height != hooks->height) {
      hooks->width = width;
      hooks->height = height;
      emit(hooks, WindowEvent::Kind::Resized,
           {{"width", width * scale}, {"height", height * scale}});
    }
    if (!hooks->position_known || event->x != hooks->x || event->y != hooks->y) {
      hooks->position_known = true;
      hooks->x = event->x;
      hooks->y = event->y;
      emit(hooks, WindowEvent::Kind::Moved, {{"x", event->x * scale}, {"y", event->y * scale}});
    }
    return FALSE;
  });
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  return at_callback_boundary("a window event", [&]() -> gboolean {
    emit(static_cast<WindowHooks*>(data), WindowEvent::Kind::Focused);
    return FALSE;
  });
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  return at_callback_boundary("a window event", [&]() -> gboolean {
    emit(static_cast<WindowHooks*>(data), WindowEvent::Kind::Blurred);
    return FALSE;
  });
}

void on_scale(GObject* object, GParamSpec*, gpointer data) {
  at_callback_boundary("a window event", [&] {
    auto* hooks = static_cast<WindowHooks*>(data);
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(object));
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(object), &width, &height);
    emit(
        hooks, WindowEvent::Kind::ScaleFactorChanged,
        {{"scaleFactor", scale}, {"size", {{"width", width * scale}, {"height", height * scale}}}});
  });
}

// Connected swapped, with the window as the instance, so the handler goes
// when the window does.
void on_theme(GObject* window, GParamSpec*, gpointer settings) {
  at_callback_boundary("a window event", [&] {
    auto* hooks = static_cast<WindowHooks*>(g_object_get_data(window, "tessery-window-hooks"));
    if (!hooks || hooks->window->is_destroyed()) return;
    emit(hooks, WindowEvent::Kind::ThemeChanged,
         prefers_dark(GTK_SETTINGS(settings)) ? "dark" : "light");
  });
}

// The view shows only the page: a navigation of the top-level document to
// anywhere else (something dropped, a link followed in place, a script
// setting `location`) is refused. Links leave through the opener.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  return at_callback_boundary("a navigation of the view", [&]() -> gboolean {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri && is_local_origin(uri)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  });
}

// The document that was asked to close the window can no longer answer (it
// is gone or hangs): close the window now rather than never. The view is in
// the middle of one of its own signals, so the destruction waits for the
// next turn of the loop.
bool close_if_unanswered(WindowHooks* hooks) {
  if (!hooks->close_unanswered || hooks->window->is_destroyed()) return false;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        at_callback_boundary("closing the window", [&] {
          auto& window = *static_cast<std::shared_ptr<GtkHostWindow>*>(data);
          if (!window->is_destroyed()) window->destroy();
        });
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<GtkHostWindow>(hooks->window),
      [](gpointer data) { delete static_cast<std::shared_ptr<GtkHostWindow>*>(data); });
  return true;
}

// A new document owns nothing of the old one's listeners.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  at_callback_boundary("a page load", [&] {
    auto* hooks = static_cast<WindowHooks*>(data);
    hooks->events->document_committed(hooks->window->label());
    close_if_unanswered(hooks);
  });
}

// Shows the notice in place of the view, whose web process is not started
// again. The view is in the middle of one of its own signals, so the change
// waits for the next turn of the loop.
void show_page_lost(WindowHooks* hooks) {
  GtkMainThread().post(
      [window = std::weak_ptr<GtkHostWindow>(hooks->window), notice = hooks->page_lost_notice] {
        if (auto shown = window.lock()) shown->replace_view_with_notice(notice);
      });
}

// The page's web process is gone, its listeners with it. Load the page again;
// the board comes back from its file, which the automatic save keeps current.
// A page that keeps losing its process is given up after a few reloads.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                               gpointer data) {
  at_callback_boundary("the end of the page's web process", [&] {
    auto* hooks = static_cast<WindowHooks*>(data);
    hooks->events->web_process_gone(hooks->window->label());
    if (close_if_unanswered(hooks) || hooks->window->is_destroyed()) return;
    if (!hooks->reloads.take(ReloadBudget::Clock::now())) return show_page_lost(hooks);
    webkit_web_view_load_uri(view, hooks->page.c_str());
  });
}

// New-window requests get no window: window.open returns null.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  at_callback_boundary("a message of the page", [&] {
    auto* hooks = static_cast<WindowHooks*>(data);
    if (hooks->window->is_destroyed() || !hooks->window->view()) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    g_autofree gchar* text = jsc_value_to_string(value);
    const gchar* uri = webkit_web_view_get_uri(hooks->window->view());
    std::string message = text ? text : "";
    // The engine names no sending frame, so the document is the view's.
    hooks->events->script_message(hooks->window->label(), uri ? uri : "", message);
  });
}

// A driver's request to close its browsing context.
void on_view_close(WebKitWebView*, gpointer data) {
  at_callback_boundary("closing the view",
                       [&] { static_cast<WindowHooks*>(data)->window->destroy(); });
}

}  // namespace

void GtkHostWindow::set_always_on_top(bool on_top) {
  if (!window_) return;
  always_on_top_ = on_top;
  gtk_window_set_keep_above(window_, on_top);
}

void GtkHostWindow::destroy() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

Result<std::shared_ptr<GtkHostWindow>> build_app_window(std::shared_ptr<ShellEvents> events,
                                                        const WindowSettings& window_settings,
                                                        WebKitWebContext* context) {
  bool automation = automation_requested();

  auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (const std::string& script : window_settings.startup_scripts) {
    g_autoptr(WebKitUserScript) user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), user_script);
  }
  webkit_user_content_manager_register_script_message_handler(content.get(), "ipc");

  auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  webkit_settings_set_enable_javascript(settings.get(), window_settings.javascript_enabled);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
  webkit_settings_set_media_playback_requires_user_gesture(settings.get(), FALSE);
  if (window_settings.user_agent)
    webkit_settings_set_user_agent(settings.get(), window_settings.user_agent->c_str());

  // The view takes references of its own to the content manager and the
  // settings; ours go at the end of this function.
  GtkWidget* view_widget =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                              content.get(), "settings", settings.get(),
                              "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  WebKitWebView* view = WEBKIT_WEB_VIEW(view_widget);

  GtkWidget* window_widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_widget);
  gtk_window_set_title(window, window_settings.title.c_str());
  gtk_window_set_default_size(window, window_settings.width, window_settings.height);
  gtk_window_set_resizable(window, window_settings.resizable);
  gtk_window_set_decorated(window, window_settings.decorations);
  gtk_window_set_keep_above(window, window_settings.always_on_top);
  if (window_settings.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (!window_settings.icon_rgba.empty()) {
    auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
        window_settings.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
        static_cast<int>(window_settings.icon_width), static_cast<int>(window_settings.icon_height),
        static_cast<int>(window_settings.icon_width * 4), nullptr, nullptr));
    gtk_window_set_icon(window, pixbuf.get());
  }
  gtk_container_add(GTK_CONTAINER(window), view_widget);

  auto host_window = std::make_shared<GtkHostWindow>(window_settings.label, window, view);
  auto* hooks = new WindowHooks();
  hooks->events = events;
  hooks->window = host_window;
  hooks->page = window_settings.page_url;
  hooks->page_lost_notice = window_settings.page_lost_notice;
  g_object_set_data_full(G_OBJECT(window), "tessery-window-hooks", hooks,
                         [](gpointer data) { delete static_cast<WindowHooks*>(data); });

  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), hooks);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), hooks);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), hooks);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), hooks);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), hooks);
  g_signal_connect(window, "notify::scale-factor", G_CALLBACK(on_scale), hooks);
  GtkSettings* gtk_settings = gtk_settings_get_default();
  for (const char* signal :
       {"notify::gtk-application-prefer-dark-theme", "notify::gtk-theme-name"}) {
    g_signal_connect_object(gtk_settings, signal, G_CALLBACK(on_theme), window, G_CONNECT_SWAPPED);
  }
  if (window_settings.drag_drop_enabled) {
    hooks->drops.report = [hooks](WindowEvent::Kind kind, nlohmann::json payload) {
      emit(hooks, kind, std::move(payload));
    };
    take_foreign_drops(GTK_WIDGET(view), &hooks->drops);
  }
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), hooks);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), hooks);
  g_signal_connect(webkit_web_view_get_user_content_manager(view), "script-message-received::ipc",
                   G_CALLBACK(on_script_message), hooks);
  if (automation) g_signal_connect(view, "close", G_CALLBACK(on_view_close), hooks);

  events->window_created(host_window);
  webkit_web_view_load_uri(view, hooks->page.c_str());
  if (window_settings.visible) {
    gtk_widget_show_all(window_widget);
    if (window_settings.focus) gtk_window_present(window);
  }
  return host_window;
}

void GtkHostWindow::evaluate_script(const std::string& script) {
  if (!view_) return;
  // Nothing reads the result. Cancelled once sent, the call still runs in
  // the page, but its answer is dropped unread: reading it would make this
  // process start a script engine of its own.
  GObjectPtr<GCancellable> unread = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, unread.get(), nullptr, nullptr);
  g_cancellable_cancel(unread.get());
}

void GtkHostWindow::replace_view_with_notice(const std::string& notice) {
  if (!window_ || !view_) return;
  GtkWidget* view = GTK_WIDGET(view_);
  view_ = nullptr;
  gtk_widget_destroy(view);
  GtkWidget* label = gtk_label_new(notice.c_str());
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_container_add(GTK_CONTAINER(window_), label);
  gtk_widget_show(label);
}

void GtkHostWindow::request_close() {
  if (window_) gtk_window_close(window_);
}

WindowFacts GtkHostWindow::facts() const {
  WindowFacts facts;
  if (!window_) return facts;
  GtkWidget* widget = GTK_WIDGET(window_);
  const int scale = gtk_widget_get_scale_factor(widget);
  facts.scale_factor = scale;
  if (const char* title = gtk_window_get_title(window_)) facts.title = title;
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  facts.inner_size = WindowFacts::Pair{width * scale, height * scale};
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  facts.outer_position = WindowFacts::Pair{x * scale, y * scale};
  if (GdkWindow* gdk = gtk_widget_get_window(widget)) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    facts.outer_size = WindowFacts::Pair{frame.width * scale, frame.height * scale};
    int ox = 0, oy = 0;
    gdk_window_get_origin(gdk, &ox, &oy);
    facts.inner_position = WindowFacts::Pair{ox * scale, oy * scale};
    GdkWindowState state = gdk_window_get_state(gdk);
    facts.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    facts.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    facts.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  }
  facts.focused = gtk_window_is_active(window_) != FALSE;
  facts.visible = gtk_widget_get_visible(widget) != FALSE;
  facts.decorated = gtk_window_get_decorated(window_) != FALSE;
  facts.resizable = gtk_window_get_resizable(window_) != FALSE;
  facts.maximizable = facts.resizable;
  facts.minimizable = true;
  facts.closable = gtk_window_get_deletable(window_) != FALSE;
  facts.enabled = gtk_widget_get_sensitive(widget) != FALSE;
  facts.theme = prefers_dark(gtk_settings_get_default()) ? "dark" : "light";
  return facts;
}

}  // namespace tessery::platform
