#pragma once
// Tasks: work that runs beside the user-interface thread on a thread of its own.
// Every task is counted, so that tests (and a clean shut-down) can wait until
// all of them have ended.
#include <chrono>
#include <functional>

namespace skarvell {

// Throws std::system_error when no thread can be started (the task then
// never counts as running). Whatever the work throws is reported
// (common/unexpected.hpp) and ends the task.
void startTask(std::function<void()> work);

// Number of tasks started and not yet ended.
int runningTasks();

// Waits until no task runs or the limit passes; true when none runs.
bool waitForTasks(std::chrono::milliseconds limit);

}  // namespace skarvell
