#pragma once
// The command lines of one FTP pane, run one at a time in the order they
// were typed or pasted. One task works the queue while it has lines and ends
// when it is empty, so a paste of many lines costs one thread, not one each.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace skarvell {

// Lines waiting at most, beside the one running: the bound of a pane's key queue.
inline constexpr std::size_t ftpLineQueueRoom = 512;

inline constexpr std::string_view ftpLineQueueFullNotice =
    "[FTP command queue full; earlier lines are still running]";

class FtpLineQueue : public std::enable_shared_from_this<FtpLineQueue> {
public:
  explicit FtpLineQueue(std::size_t room = ftpLineQueueRoom) : roomLeft(room) {}
  FtpLineQueue(const FtpLineQueue&) = delete;
  FtpLineQueue& operator=(const FtpLineQueue&) = delete;

  // Adds a line's work behind those already waiting, and starts the worker
  // task if none runs. Never waits; false (and nothing added) when room
  // lines already wait.
  bool tryPush(std::function<void()> line);

  // Lines added and not yet finished, the running one included.
  std::size_t pending();

private:
  void work();

  std::mutex mu;
  std::deque<std::function<void()>> waiting;
  bool working = false;  // a worker task runs (or is about to)
  bool busy = false;     // the worker is inside a line
  const std::size_t roomLeft;
};

}  // namespace skarvell
