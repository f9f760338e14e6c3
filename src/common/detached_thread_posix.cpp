/*
 * Starts the guarded work on a std::thread and detaches it at once.
 */
#include "common/detached_thread.hpp"

#include <thread>

namespace skarvell {

void runDetached(std::function<void()> work) {
  std::thread([work = std::move(work)]() mutable { runGuarded(work); }).detach();
}

}  // namespace skarvell
