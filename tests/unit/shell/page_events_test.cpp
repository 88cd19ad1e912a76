#include "shell/page_events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "shell/headless.h"

namespace talvo::shell {
namespace {

using namespace std::chrono_literals;

// The main loop of the test and a log of what reached it, in order: each
// delivered batch as "batch:<json>", other tasks as their own text.
struct Fixture {
  std::shared_ptr<HeadlessMainLoop> loop = std::make_shared<HeadlessMainLoop>();
  std::vector<std::string> seen;
  PageEventQueue events{loop, [this](const std::string& batch) { seen.push_back("batch:" + batch); }};

  void runAll() {
    loop->post([this] { seen.push_back("end"); });
    loop->runUntil([this] { return !seen.empty() && seen.back() == "end"; }, std::chrono::steady_clock::now() + 10s);
    ASSERT_EQ(seen.back(), "end");
    seen.pop_back();
  }
};

TEST(PageEventQueue, ABurstIsOneDeliveryInOrder) {
  Fixture f;
  f.events.emit("ipc:log", Json{{"msg", "one"}});
  f.events.emit("ipc:status", nullptr);
  f.events.emit("ipc:log", Json{{"msg", "two"}});
  f.runAll();
  ASSERT_EQ(f.seen.size(), 1u);
  EXPECT_EQ(f.seen[0], R"(batch:[["ipc:log",{"msg":"one"}],["ipc:status"],["ipc:log",{"msg":"two"}]])");
  EXPECT_EQ(Json::parse(f.seen[0].substr(6)).size(), 3u);
}

TEST(PageEventQueue, KeepsItsPlaceAmongOtherTasks) {
  // A call's result posted between two events must reach the page between
  // them, as it did when every event was a task of its own.
  Fixture f;
  f.events.emit("a", 1);
  f.events.emit("b", 2);
  f.loop->post([&] { f.seen.push_back("result"); });
  f.events.emit("c", 3);
  f.loop->post([&] { f.seen.push_back("window"); });
  f.loop->post([&] { f.seen.push_back("dialog"); });
  f.events.emit("d", 4);
  f.runAll();
  EXPECT_EQ(f.seen, (std::vector<std::string>{R"(batch:[["a",1],["b",2]])", "result", R"(batch:[["c",3]])", "window",
                                              "dialog", R"(batch:[["d",4]])"}));
}

TEST(PageEventQueue, AnyBytesBecomeValidJson) {
  Fixture f;
  f.events.emit("file", Json{{"name", std::string("bad \xff\xfe name")}});
  f.runAll();
  ASSERT_EQ(f.seen.size(), 1u);
  Json batch = Json::parse(f.seen[0].substr(6));
  EXPECT_EQ(batch[0][1]["name"], "bad \uFFFD\uFFFD name");
}

// Checks that every thread's events arrived, each thread's in order.
void expectAllInOrder(const std::vector<std::string>& deliveries, int threads, int each) {
  std::vector<int> next(threads, 0);
  for (const std::string& delivery : deliveries) {
    for (const Json& pair : Json::parse(delivery.substr(6))) {
      int thread = pair[1][0], index = pair[1][1];
      ASSERT_EQ(index, next[thread]) << "thread " << thread;
      ++next[thread];
    }
  }
  EXPECT_EQ(next, std::vector<int>(threads, each));
}

void emitFrom(PageEventQueue& events, int threads, int each) {
  std::vector<std::thread> emitters;
  for (int t = 0; t < threads; ++t) {
    emitters.emplace_back([&events, t, each] {
      for (int i = 0; i < each; ++i) events.emit("e", Json::array({t, i}));
    });
  }
  for (auto& thread : emitters) thread.join();
}

TEST(PageEventQueue, AFloodFromManyThreadsWaitingForTheLoopIsOneDelivery) {
  Fixture f;
  emitFrom(f.events, 4, 5000);
  f.runAll();
  EXPECT_EQ(f.seen.size(), 1u);
  expectAllInOrder(f.seen, 4, 5000);
}

TEST(PageEventQueue, AFloodWhileTheLoopRunsLosesNothing) {
  Fixture f;
  std::atomic<bool> done{false};
  std::thread flood([&] {
    emitFrom(f.events, 4, 5000);
    done = true;
  });
  while (!done) {
    bool ranOne = false;
    f.loop->runUntil([&] { return std::exchange(ranOne, true); }, std::chrono::steady_clock::now() + 1ms);
  }
  flood.join();
  f.runAll();
  expectAllInOrder(f.seen, 4, 5000);
}

}  // namespace
}  // namespace talvo::shell
