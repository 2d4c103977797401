/*
 * Runs a warning dialog with one OK button in its own nested loop, then destroys it once
 * gtk_dialog_run returns.
 */
#include "platform/unanswered_run_dialog.h"

#include <gtk/gtk.h>

namespace tessery::platform {

void show_unanswered_run_dialog() {
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s",
                             "Tessery is already open on this board, but its window does not "
                             "answer.");
  gtk_window_set_title(GTK_WINDOW(dialog), "Tessery");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace tessery::platform
