#include "platform/missing_runtime_dialog.h"

#include <gtk/gtk.h>

#include <string>

namespace tessery::platform {
namespace {

gboolean open_link(GtkLabel*, const gchar* uri, gpointer) {
  // A failure to open the link leaves the dialog as it is.
  g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
  return TRUE;
}

void connect_links(GtkWidget* widget, gpointer) {
  if (GTK_IS_LABEL(widget)) {
    g_signal_connect(widget, "activate-link", G_CALLBACK(open_link), nullptr);
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_foreach(GTK_CONTAINER(widget), connect_links, nullptr);
  }
}

}  // namespace

void show_missing_runtime_dialog() {
  std::string link = kEngineHomePage;
  std::string markup =
      "Could not find the WebKitGTK Runtime.\n\nMake sure it is installed or download it from <a "
      "href=\"" +
      link + "\">" + link +
      "</a>\n\nYou may have it installed on another user account, but it is not "
      "available for this one.";
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, nullptr);
  gtk_window_set_title(GTK_WINDOW(dialog), "Error");
  // GTK 3.24 draws no icon for the message type by itself; the image setter
  // is deprecated but still the only way to show the error icon.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), icon);
  gtk_widget_show(icon);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog), markup.c_str());
  connect_links(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)), nullptr);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace tessery::platform
