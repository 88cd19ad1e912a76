// talvo-invoke: the launcher's native side without a window. Builds App, runs
// the start-up hook, calls the bound methods named on the command line in
// order and prints each result and each event as one JSON line.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>

#include "app/launcher.h"
#include "base/paths.h"
#include "shell/call_router.h"
#include "shell/headless.h"
#include "shell/page_json.h"
#include "tools/invoke/invocation.h"

namespace {

std::mutex gOutputMutex;

void printLine(const talvo::OrderedJson& line) {
  std::lock_guard lock(gOutputMutex);
  std::cout << line.dump(-1, ' ', false, talvo::Json::error_handler_t::replace) << '\n' << std::flush;
}

constexpr const char kUsage[] = "usage: talvo-invoke METHOD [ARGS] [METHOD [ARGS]]... [--wait SECONDS]\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  auto invocation = talvo::tools::parseInvocation(words);
  if (!invocation.ok()) {
    std::cerr << "talvo-invoke: " << invocation.message() << '\n' << kUsage;
    return 2;
  }

  // As the launcher: without a home directory nothing may be kept anywhere.
  if (talvo::installRoot().empty()) {
    std::cerr << "talvo-invoke: " << talvo::kNoHomeDirectory << '\n';
    return 1;
  }
  auto* launcher = new talvo::Launcher();  // process lifetime, as in the window program
  auto loop = std::make_shared<talvo::shell::HeadlessMainLoop>();
  talvo::shell::HeadlessContext context([](const std::string& event, const talvo::Json& payload) {
    talvo::OrderedJson line;
    line["event"] = event;
    line["payload"] = talvo::OrderedJson::parse(talvo::shell::encodePageJson(payload));
    printLine(line);
  });
  launcher->app.startup(context);
  talvo::shell::CallRouter router(launcher->app.boundMethods(), loop);

  // Answers arrive on this (the main loop's) thread; a line is printed as its
  // answer arrives, so lines of background calls show the order of answers.
  size_t unanswered = 0;
  for (const auto& call : invocation->calls) {
    ++unanswered;
    auto answered = std::make_shared<bool>(false);
    router.call(call.method, call.args,
                [method = call.method, answered, &unanswered](talvo::Result<talvo::shell::PageAnswer> outcome) {
                  talvo::OrderedJson line;
                  line["method"] = method;
                  if (outcome.ok())
                    line["result"] = talvo::OrderedJson::parse(std::move(outcome.value()).encode());
                  else
                    line["error"] = talvo::shell::pageText(outcome.message());
                  printLine(line);
                  *answered = true;
                  --unanswered;
                });
    if (!call.background) {
      loop->runUntil([&] { return *answered; }, std::chrono::steady_clock::time_point::max());
    }
  }
  loop->runUntil([&] { return unanswered == 0; }, std::chrono::steady_clock::time_point::max());
  if (invocation->waitSeconds > 0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                        std::chrono::duration<double>(invocation->waitSeconds));
    loop->runUntil([] { return false; }, until);
  }
  launcher->app.shutdown(context);
  std::fflush(nullptr);
  std::_Exit(0);
}
