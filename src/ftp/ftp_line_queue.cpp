#include "ftp/ftp_line_queue.hpp"

#include <utility>

#include "common/task.hpp"
#include "common/unexpected.hpp"

namespace skarvell {

bool FtpLineQueue::tryPush(std::function<void()> line) {
  {
    std::lock_guard lock(mu);
    if (waiting.size() >= roomLeft) return false;
    waiting.push_back(std::move(line));
    if (working) return true;
    working = true;
  }
  try {
    startTask([self = shared_from_this()] { self->work(); });
  } catch (...) {
    std::lock_guard lock(mu);  // no worker: the next push tries again
    working = false;
    waiting.pop_back();
    throw;
  }
  return true;
}

std::size_t FtpLineQueue::pending() {
  std::lock_guard lock(mu);
  return waiting.size() + (busy ? 1 : 0);
}

void FtpLineQueue::work() {
  for (;;) {
    std::function<void()> line;
    {
      std::lock_guard lock(mu);
      busy = false;
      if (waiting.empty()) {
        working = false;  // the next push starts a new worker
        return;
      }
      line = std::move(waiting.front());
      waiting.pop_front();
      busy = true;
    }
    // A line that throws is reported and the lines behind it still run; a
    // worker that ended here would leave the queue stuck for good.
    try {
      line();
    } catch (...) {
      reportCurrentException("An FTP command failed");
    }
  }
}

}  // namespace skarvell
