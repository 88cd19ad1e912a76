/* bench_reference_webview: the smallest GTK 3 + WebKitGTK 4.1 program that
 * does what the launcher does before its page first calls native code: a
 * frameless 1024x700 window, a web view drawn without hardware acceleration,
 * a page whose script posts one message to a native handler. The start-up
 * benchmark compares the launcher with this program, so everything the
 * launcher adds on top (embedded files, method table, start-up hook, page
 * modules) shows up as the difference.
 *
 * Usage: bench_reference_webview MARKER_FILE
 * On the first message the program appends "reference: first page call" to
 * MARKER_FILE, as the launcher appends its first-call line to its log. */
#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

/* The page's first script calls in at once, as the launcher's page does. */
static const char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>reference</title></head>"
    "<body style=\"background:#0f1012;color:#eee\">reference"
    "<script>window.webkit.messageHandlers.bench.postMessage('Version');</script>"
    "</body></html>";

static const char *marker_path;
static gboolean called;

/* The message's value is not needed, only the fact that the page called in.
 * One open-append-close, like the launcher's log line, so both programs pay
 * the same for the write the benchmark watches for. */
static void on_message(WebKitUserContentManager *manager, gpointer message, gpointer data) {
  (void)manager, (void)message, (void)data;
  if (called) return;
  called = TRUE;
  static const char line[] = "reference: first page call\n";
  int fd = open(marker_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t written = write(fd, line, sizeof line - 1);
  (void)written;
  close(fd);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    g_printerr("usage: %s MARKER_FILE\n", argv[0]);
    return 2;
  }
  marker_path = argv[1];
  if (!gtk_init_check(NULL, NULL)) {
    g_printerr("bench_reference_webview: cannot open the display\n");
    return 1;
  }

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 700);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  WebKitUserContentManager *content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "bench");

  WebKitSettings *settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  /* The default web context, as the launcher uses. */
  GtkWidget *view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings", settings, NULL));
  g_object_unref(settings);
  gtk_container_add(GTK_CONTAINER(window), view);

  gtk_widget_show_all(window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, NULL);
  gtk_main();
  g_object_unref(content);
  return 0;
}
