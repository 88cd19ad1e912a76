// Progress of the preparation rows ("cleanup", "launcher", "jre", "client",
// "cache") as the page sees it: one "loader:progress" event per emission.
// The preparation flow and Play report through the same rows and texts.
#pragma once

#include <string>

#include "base/json.h"
#include "install/progress.h"
#include "shell/shell_context.h"

namespace talvo {

// The payload of one "loader:progress" event.
struct LoaderProgress {
  std::string Loader;  // the row key
  std::string Title;
  std::string Detail;
  int Pct = 0;
  bool Done = false;  // true only on the row's final emission
  std::string Err;    // left out of the JSON when empty
};

Json toJson(const LoaderProgress& progress);

// Emits "loader:progress" through `context`; does nothing without one (the
// developer tool before start-up, tests). Any thread.
void emitLoader(shell::ShellContext* context, const std::string& loader, const std::string& title,
                const std::string& detail, int pct, bool done = false, const std::string& err = {});

// A sink bound to row `loader`: every call is a non-final emission.
install::ProgressSink loaderSink(shell::ShellContext* context, std::string loader);

}  // namespace talvo
