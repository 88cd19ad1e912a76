// Posts work to the GTK main loop.
#pragma once

#include "shell/main_thread.h"

namespace talvo::shell {

class GtkMainThread : public MainThread {
 protected:
  // The task is owned by the loop: g_idle_add_full frees it with its destroy
  // function whether or not it ever ran.
  void queue(std::function<void()> task) override;
};

}  // namespace talvo::shell
