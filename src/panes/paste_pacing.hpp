#pragma once
// A paste sent to a slow device a line at a time: each line once the device
// has answered the one before (its first byte back, then a short quiet
// moment), or after a bound when it answers nothing. A serial console reads
// as it can and drops what comes while it is busy, and has no flow control
// that would say so.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace skarvell {

// "Bytes came from the peer": a count that the pane's reader raises and a
// pacing paste waits on. Every wait is bounded and looks at its stop
// condition at least every stopLook, so a closed pane never holds it.
class PeerBytes {
public:
  static constexpr std::chrono::milliseconds stopLook{20};

  void poke();
  // Ends a wait at once, without counting (Escape).
  void wake();
  std::uint64_t count() const;
  // Waits until the count passes `seen`, `limit` passes, wake() is called
  // or `stop` holds; the count then.
  std::uint64_t waitPast(std::uint64_t seen, std::chrono::milliseconds limit, const std::function<bool()>& stop);

private:
  mutable std::mutex mu;
  std::condition_variable cv;
  std::uint64_t bytes = 0;
  std::uint64_t wakes = 0;
};

struct PaceTimes {
  std::chrono::milliseconds quiet{75};        // no byte for this long: the device has answered
  std::chrono::milliseconds noAnswer{1000};   // a device that answers nothing gets the next line then
  std::chrono::milliseconds longestAnswer{3000};  // a device that keeps talking gets it then
};

// What a pacing paste shows and who may stop it, in its pane. Pastes are
// numbered by the user-interface side as it queues them (queued) and done
// by the input worker in that order (finished); Escape stops every paste
// queued so far (stopUpTo).
struct PasteState {
  PeerBytes peer;
  std::atomic<std::uint64_t> queued{0};     // user-interface thread writes
  std::atomic<std::uint64_t> finished{0};   // input worker writes
  std::atomic<std::uint64_t> stopUpTo{0};   // user-interface thread writes
  std::atomic<std::size_t> line{0};         // the line going out, from 1; 0: none
  std::atomic<std::size_t> lines{0};

  bool pending() const { return finished.load() < queued.load(); }
  // Escape: true when a paste was stopped.
  bool stop();
};

// The status line of a paste going out.
std::string pasteStatusText(std::size_t line, std::size_t lines);

enum class PaceEnd { sent, stopped, failed };

// Sends `pieces` through `send` (false: the line could not go out, and the
// rest is not sent), pacing them by `peer`'s count; `progress` hears each
// piece's number (from 1) before it goes; the last piece waits for its
// answer too. Stops before the next piece, and ends any wait, once `stop`
// holds.
PaceEnd sendPaced(const std::vector<std::string>& pieces, const std::function<bool(std::string_view)>& send,
                  PeerBytes& peer, const std::function<bool()>& stop,
                  const std::function<void(std::size_t)>& progress, const PaceTimes& times = {});

}  // namespace skarvell
