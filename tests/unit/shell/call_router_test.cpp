/*
 * Tests CallRouter, which finds a bound method by name, runs it off the main thread and hands the
 * result to a callback on the thread pumping the HeadlessMainLoop. Each test drives the loop with
 * runUntil and a deadline. It then checks which thread ran the method and which answered, that
 * unknown names and bad arguments are answered exactly once, and that calls overlap. It also
 * checks that a gate future holds calls back until set, and that refused thread creation gives
 * errors per call without ending the process.
 */
#include "shell/call_router.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shell/headless.h"
#include "shell/page_worker.h"
#include "tests/support/foreign_user.h"

namespace talvo::shell {
namespace {

using namespace std::chrono_literals;

struct Worker {
  std::thread::id ranOn;
  // Records the thread it ran on, so the test can show it differs from the test thread.
  std::string Where() {
    ranOn = std::this_thread::get_id();
    return "done";
  }
  std::string Slow(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return std::to_string(ms);
  }
};

class CallRouterTest : public ::testing::Test {
 protected:
  Worker worker;
  MethodBinder<Worker> bind{worker};
  std::shared_ptr<HeadlessMainLoop> loop = std::make_shared<HeadlessMainLoop>();

  // The five-second deadline keeps a stuck router from hanging the test.
  void runUntil(const std::function<bool()>& done) { loop->runUntil(done, std::chrono::steady_clock::now() + 5s); }
};

TEST_F(CallRouterTest, RunsTheMethodOnAWorkerAndAnswersOnTheMainThread) {
  CallRouter router({bind("Where", &Worker::Where)}, loop);
  std::thread::id answeredOn;
  std::optional<Result<PageAnswer>> outcome;
  router.call("Where", Json::array(), [&](Result<PageAnswer> result) {
    answeredOn = std::this_thread::get_id();
    outcome = std::move(result);
  });
  runUntil([&] { return outcome.has_value(); });
  ASSERT_TRUE(outcome && outcome->ok());
  EXPECT_EQ(outcome->value().json(), "done");
  // The callback ran on the test thread, which is the one pumping the loop.
  EXPECT_EQ(answeredOn, std::this_thread::get_id());
  EXPECT_NE(worker.ranOn, std::this_thread::get_id());
}

TEST_F(CallRouterTest, UnknownMethodsAndBadArgumentsSettleExactlyOnce) {
  CallRouter router({bind("Slow", &Worker::Slow)}, loop);
  std::vector<std::string> answers;
  router.call("Missing", Json::array(), [&](Result<PageAnswer> r) { answers.push_back(r.ok() ? "ok" : r.message()); });
  router.call("Slow", Json::array({"x"}),
              [&](Result<PageAnswer> r) { answers.push_back(r.ok() ? "ok" : r.message()); });
  runUntil([&] { return answers.size() == 2; });
  // Pumps 100 ms more with a condition that never holds, so a second delivery of either answer
  // would show up as a third entry.
  loop->runUntil([] { return false; }, std::chrono::steady_clock::now() + 100ms);  // nothing more may arrive
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], "unknown method Missing");
  EXPECT_EQ(answers[1], "Slow: argument 1: expected an integer, got a string");
}

TEST_F(CallRouterTest, CallsRunConcurrently) {
  CallRouter router({bind("Slow", &Worker::Slow)}, loop);
  std::vector<std::string> order;
  router.call("Slow", Json::array({400}), [&](Result<PageAnswer> r) { order.push_back(r->json().get<std::string>()); });
  router.call("Slow", Json::array({10}), [&](Result<PageAnswer> r) { order.push_back(r->json().get<std::string>()); });
  runUntil([&] { return order.size() == 2; });
  // The 10 ms call answers first although it was started second, which shows the two ran at the
  // same time.
  EXPECT_EQ(order, (std::vector<std::string>{"10", "400"}));
}

TEST_F(CallRouterTest, CallsWaitForTheGate) {
  std::promise<void> gate;
  CallRouter router({bind("Where", &Worker::Where)}, loop, gate.get_future().share());
  std::optional<Result<PageAnswer>> outcome;
  router.call("Where", Json::array(), [&](Result<PageAnswer> r) { outcome = std::move(r); });
  // While the gate future is unset, the call does not finish within 150 ms.
  loop->runUntil([&] { return outcome.has_value(); }, std::chrono::steady_clock::now() + 150ms);
  EXPECT_FALSE(outcome.has_value());
  gate.set_value();
  runUntil([&] { return outcome.has_value(); });
  EXPECT_TRUE(outcome.has_value());
}

TEST_F(CallRouterTest, ListsTheBoundNames) {
  CallRouter router({bind("Where", &Worker::Where), bind("Slow", &Worker::Slow)}, loop);
  // Names are listed in the order they were bound.
  EXPECT_EQ(router.methodNames(), (std::vector<std::string>{"Where", "Slow"}));
}

// With the system refusing every new thread, each call and each page request
// is answered with an error of its own and the process lives on.
TEST(RefusedThreadsDeathTest, RejectOneCallOrRequestAndNothingAborts) {
  // The threadsafe style runs the death test's child by re-executing the test binary instead of
  // plainly forking a process that may hold other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The body runs in a child process that must exit with code 0, and std::_Exit ends it without
  // running destructors. While NoNewThreads is in force, the first two calls get the same "cannot
  // start a task" error and the page request gets a 503. After the limit ends, a call and a page
  // request both succeed, in either order.
  EXPECT_EXIT(
      {
        Worker worker;
        MethodBinder<Worker> bind{worker};
        auto loop = std::make_shared<HeadlessMainLoop>();
        CallRouter router({bind("Where", &Worker::Where)}, loop);
        std::vector<std::string> answers;
        {
          testing::NoNewThreads limit;
          for (int i = 0; i < 3; ++i) {
            router.call("Where", Json::array(),
                        [&](Result<PageAnswer> r) { answers.push_back(r.ok() ? "ok" : r.message()); });
          }
          answerOnWorker(
              [](const HttpRequest&) { return textResponse(200, "page"); }, HttpRequest{}, loop,
              [&](HttpResponse response) { answers.push_back(std::to_string(response.status) + " " + response.body); });
          loop->runUntil([&] { return answers.size() == 4; }, std::chrono::steady_clock::now() + 5s);
        }
        bool refused = answers.size() == 4 && answers[0].starts_with("Where: cannot start a task: ") &&
                       answers[1] == answers[0] && answers[3] == "503 no worker for this request";
        // Threads again: calls and pages work as before.
        router.call("Where", Json::array(),
                    [&](Result<PageAnswer> r) { answers.push_back(r.ok() ? "ok" : r.message()); });
        answerOnWorker([](const HttpRequest&) { return textResponse(200, "page"); }, HttpRequest{}, loop,
                       [&](HttpResponse response) { answers.push_back(std::to_string(response.status)); });
        loop->runUntil([&] { return answers.size() == 6; }, std::chrono::steady_clock::now() + 5s);
        bool recovered = answers.size() == 6 && answers[4] != answers[5] &&
                         (answers[4] == "ok" || answers[5] == "ok") && (answers[4] == "200" || answers[5] == "200");
        std::_Exit(refused && recovered ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace talvo::shell
