/*
 * Builds the process's browser context: a website data manager rooted in the app's data and cache
 * folders, two private protocols whose handlers pass each request to page serving or to the shell
 * events, and, only when the environment asks for it, automation. The automation path goes from
 * the context's automation-started signal to each new session's create-web-view signal, and both
 * share one heap AutomationHook that holds the caller's view function. The hook lives as long as
 * the signal connection, and its destroy notify deletes it.
 */
#include "platform/browser_context.h"

#include <cstdlib>
#include <cstring>

#include "core/callback_boundary.h"
#include "core/page/page_serving.h"
#include "platform/app_folders.h"
#include "platform/gobject_ptr.h"
#include "platform/private_protocol.h"

namespace tessery::platform {
namespace {

// Carries the caller's view function through a C user-data pointer; one per context, shared by
// every session that starts on it.
struct AutomationHook {
  std::function<WebKitWebView*()> view;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  // Called from the engine's C code, so an exception from the caller's function must stop at this
  // boundary.
  return at_callback_boundary("a driver's session",
                              [&] { return static_cast<AutomationHook*>(data)->view(); });
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Tessery");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  // The same hook pointer is passed on to each session, so the hook must outlive the sessions,
  // which its tie to the context's connection gives.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

bool automation_requested() {
  const char* value = std::getenv("TESSERY_AUTOMATION");
  // Only the exact text "1" turns automation on; "true", "01" or an unset variable leave it off.
  return value && std::strcmp(value, "1") == 0;
}

WebKitWebContext* create_browser_context(const std::string& identifier,
                                         std::shared_ptr<const PageFileTable> page_files,
                                         std::shared_ptr<ShellEvents> events,
                                         std::function<WebKitWebView*()> automation_view) {
  // A folder that cannot be had becomes a null property, which leaves that part of the engine's
  // storage where it would be by default.
  std::optional<std::string> data = app_local_data_folder(identifier);
  std::optional<std::string> cache = app_cache_folder(identifier);
  // Without a data folder the engine keeps its default place.
  auto manager =
      GObjectPtr<WebKitWebsiteDataManager>::adopt(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
          WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data ? data->c_str() : nullptr,
          "base-cache-directory", cache ? cache->c_str() : nullptr, nullptr)));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager.get());

  register_private_protocol(
      context, std::string(kPageProtocol),
      [pages = std::move(page_files)](ProtocolRequest request, Responder responder) {
        serve_page_request(*pages, std::move(request), std::move(responder));
      });
  register_private_protocol(
      context, kCommandProtocol,
      [events = std::move(events)](ProtocolRequest request, Responder responder) {
        events->command_request(std::move(request), std::move(responder));
      });

  if (automation_requested()) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect_data(
        context, "automation-started", G_CALLBACK(on_automation_started),
        new AutomationHook{std::move(automation_view)},
        [](gpointer data, GClosure*) { delete static_cast<AutomationHook*>(data); },
        GConnectFlags(0));
  }
  return context;
}

}  // namespace tessery::platform
