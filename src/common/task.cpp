#include "common/task.hpp"

#include <condition_variable>
#include <mutex>

#include "common/detached_thread.hpp"
#include "common/unexpected.hpp"

namespace skarvell {
namespace {

struct TaskCounter {
  std::mutex mu;
  std::condition_variable idle;
  int running = 0;
};

TaskCounter& counter() {
  // Never destroyed: detached tasks may still end after static destruction began.
  static TaskCounter* c = new TaskCounter;
  return *c;
}

}  // namespace

void startTask(std::function<void()> work) {
  TaskCounter& c = counter();
  {
    std::lock_guard lock(c.mu);
    ++c.running;
  }
  auto finished = [] {
    TaskCounter& tc = counter();
    std::lock_guard lock(tc.mu);
    if (--tc.running == 0) tc.idle.notify_all();
  };
  try {
    runDetached([work = std::move(work), finished]() mutable {
      try {
        work();
      } catch (...) {
        // Reported here rather than by the thread, so the task still ends below.
        reportCurrentException("A background task failed");
      }
      work = nullptr;  // release captured state before the task counts as ended
      finished();
    });
  } catch (...) {
    finished();  // it never started
    throw;
  }
}

int runningTasks() {
  TaskCounter& c = counter();
  std::lock_guard lock(c.mu);
  return c.running;
}

bool waitForTasks(std::chrono::milliseconds limit) {
  TaskCounter& c = counter();
  std::unique_lock lock(c.mu);
  return c.idle.wait_for(lock, limit, [&] { return c.running == 0; });
}

}  // namespace skarvell
