// Starting detached tasks: they run, and when the system refuses a thread
// the caller gets an error and the task's belongings are released at once.
#include "base/detached_task.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "tests/support/foreign_user.h"

namespace talvo {
namespace {

TEST(DetachedTask, RunsTheTask) {
  std::promise<int> ran;
  auto result = ran.get_future();
  ASSERT_TRUE(startDetachedTask([&ran] { ran.set_value(7); }).ok());
  EXPECT_EQ(result.get(), 7);
}

TEST(DetachedTaskDeathTest, ARefusedThreadIsAnErrorAndTheTaskIsReleased) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        testing::NoNewThreads limit;
        auto owned = std::make_shared<int>(1);
        std::weak_ptr<int> watch = owned;
        Status started = startDetachedTask([owned = std::move(owned)] { (void)owned; });
        bool refused = !started.ok() && started.message().starts_with("cannot start a task: ");
        limit.lift();
        std::_Exit(refused && watch.expired() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace talvo
