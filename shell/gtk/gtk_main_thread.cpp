/*
 * Queues each task on the GTK main loop as a default-priority idle source that runs once, holding
 * the function on the heap until destroyTask frees it.
 */
#include "shell/gtk/gtk_main_thread.h"

#include <glib.h>

namespace talvo::shell {
namespace {

gboolean runOnce(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void destroyTask(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void GtkMainThread::queue(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, runOnce, new std::function<void()>(std::move(task)), destroyTask);
}

}  // namespace talvo::shell
