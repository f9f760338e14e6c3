// Tasks: many short ones started at once from several threads each run once,
// are counted until they end, and let go of what they captured.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "common/task.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;

TEST(Tasks, ManyStartedAtOnceEachRunOnceAndReleaseTheirState) {
  constexpr int starters = 4;
  constexpr int perStarter = 500;
  std::atomic<int> ran{0};
  auto state = std::make_shared<int>(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < starters; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < perStarter; ++i) startTask([&ran, state] { ++ran; });
    });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(waitForTasks(60s)) << runningTasks() << " tasks still running";
  EXPECT_EQ(ran.load(), starters * perStarter);
  EXPECT_EQ(runningTasks(), 0);
  EXPECT_EQ(state.use_count(), 1);
}

}  // namespace
}  // namespace skarvell
