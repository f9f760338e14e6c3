// Tasks: many short ones started at once from several threads each run once,
// are counted until they end, and let go of what they captured.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/task.hpp"
#include "common/unexpected.hpp"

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

std::mutex reportsMutex;
std::vector<std::string> reports;

void keepReport(const std::string& text) noexcept {
  std::lock_guard lock(reportsMutex);
  reports.push_back(text);
}

// Whatever a task throws is reported and ends only that task: the program
// goes on, the task counts as ended and lets go of what it captured.
TEST(Tasks, WhatATaskThrowsIsReportedNotFatal) {
  setUnexpectedReporter(keepReport);
  const struct {
    std::function<void()> work;
    std::string report;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, "A background task failed: std::bad_alloc"},
      {[] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "thread creation"); },
       "A background task failed: thread creation: "},
      {[] { throw 42; }, "A background task failed: an unknown error"},
  };
  auto state = std::make_shared<int>(0);
  for (const auto& c : cases) startTask([work = c.work, state] { work(); });
  ASSERT_TRUE(waitForTasks(30s)) << runningTasks() << " tasks still running";
  EXPECT_EQ(state.use_count(), 1);
  setUnexpectedReporter(nullptr);
  std::lock_guard lock(reportsMutex);
  ASSERT_EQ(reports.size(), std::size(cases));
  for (const auto& c : cases)
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                            [&](const std::string& r) { return r.rfind(c.report, 0) == 0; }),
              1)
        << c.report;
}

}  // namespace
}  // namespace skarvell
