/*
 * Builds the JSON payload of one "loader:progress" event and sends it through the shell context.
 * loaderSink wraps emitLoader in a progress sink bound to one row, so install code that reports
 * through the sink makes non-final emissions for that row.
 */
#include "app/loader_progress.h"

#include <utility>

namespace talvo {

Json toJson(const LoaderProgress& progress) {
  Json json = {
      {"loader", progress.Loader}, {"title", progress.Title}, {"detail", progress.Detail},
      {"pct", progress.Pct},       {"done", progress.Done},
  };
  // A successful emission carries no "err" key at all.
  if (!progress.Err.empty()) json["err"] = progress.Err;
  return json;
}

void emitLoader(shell::ShellContext* context, const std::string& loader, const std::string& title,
                const std::string& detail, int pct, bool done, const std::string& err) {
  if (context == nullptr) return;
  context->emit("loader:progress", toJson(LoaderProgress{loader, title, detail, pct, done, err}));
}

install::ProgressSink loaderSink(shell::ShellContext* context, std::string loader) {
  // Only the context pointer is captured, so the context must outlive every call of the sink.
  return [context, loader = std::move(loader)](const std::string& title, const std::string& detail, int pct) {
    emitLoader(context, loader, title, detail, pct);
  };
}

}  // namespace talvo
