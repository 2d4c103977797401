// The baseline: a bare GTK window with one browser view that loads a
// one-line page from a custom scheme, ended when that page has loaded.
#include <gtk/gtk.h>

#include "load_probe.h"

namespace {

void serve(WebKitURISchemeRequest* request, gpointer) {
  static const char kPage[] = "<!doctype html><p>minimal</p>";
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
  g_object_unref(stream);
}

}  // namespace

int main() {
  tessery_install_load_probe();
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "minimal", serve, nullptr, nullptr);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "minimal://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
}
