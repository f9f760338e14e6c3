#include "ftp/ftp_line_queue.hpp"

#include <utility>

#include "common/task.hpp"
#include "common/unexpected.hpp"

namespace skarvell {

bool ftpLineQueue::tryPush(std::function<void()> line) {
  {
    std::lock_guard lock(mu_);
    if (waiting_.size() >= room_) return false;
    waiting_.push_back(std::move(line));
    if (working_) return true;
    working_ = true;
  }
  try {
    startTask([self = shared_from_this()] { self->work(); });
  } catch (...) {
    std::lock_guard lock(mu_);  // no worker: the next push tries again
    working_ = false;
    waiting_.pop_back();
    throw;
  }
  return true;
}

std::size_t ftpLineQueue::pending() {
  std::lock_guard lock(mu_);
  return waiting_.size() + (busy_ ? 1 : 0);
}

void ftpLineQueue::work() {
  for (;;) {
    std::function<void()> line;
    {
      std::lock_guard lock(mu_);
      busy_ = false;
      if (waiting_.empty()) {
        working_ = false;  // the next push starts a new worker
        return;
      }
      line = std::move(waiting_.front());
      waiting_.pop_front();
      busy_ = true;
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
