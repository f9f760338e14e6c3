/*
 * Runs a thread's work and turns whatever it throws into a report.
 */
#include "common/detached_thread.hpp"

#include "common/unexpected.hpp"

namespace skarvell {

void runGuarded(std::function<void()>& work) noexcept {
  try {
    work();
  } catch (...) {
    reportCurrentException("A background task failed");
  }
}

}  // namespace skarvell
