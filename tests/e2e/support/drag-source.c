/* A window of another program that offers a drag of a URI list, as a file manager or a browser
 * does. It shows itself at X Y (120 by 120 pixels), prints "ready" once it is on the screen, and
 * ends when its drag has ended. Usage: drag-source X Y URI... */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static char **offered;

static void on_data_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *selection,
                        guint info, guint time, gpointer data) {
  (void)widget, (void)context, (void)info, (void)time, (void)data;
  gtk_selection_data_set_uris(selection, offered);
}

static void on_drag_end(GtkWidget *widget, GdkDragContext *context, gpointer data) {
  (void)widget, (void)context, (void)data;
  gtk_main_quit();
}

static gboolean on_mapped(GtkWidget *widget, GdkEvent *event, gpointer data) {
  (void)widget, (void)event, (void)data;
  printf("ready\n");
  fflush(stdout);
  return FALSE;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc < 4) {
    fprintf(stderr, "usage: drag-source X Y URI...\n");
    return 2;
  }
  offered = argv + 3; /* argv ends with NULL, as the URI list must */
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
  gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
  GtkWidget *area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry target = {"text/uri-list", 0, 0};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY | GDK_ACTION_LINK);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_data_get), NULL);
  g_signal_connect(area, "drag-end", G_CALLBACK(on_drag_end), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
