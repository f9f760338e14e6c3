#pragma once
// Lets an event through at most once per interval, for things a peer can
// ask for as fast as it can send bytes (a bell flashes the taskbar, marks a
// header): the first passes, the rest within the interval after it do not.
// The caller says what time it is, so a test runs it on a clock of its own.
#include <chrono>
#include <optional>

namespace skarvell {

class OncePerInterval {
public:
  using Clock = std::chrono::steady_clock;
  explicit OncePerInterval(Clock::duration interval) : every(interval) {}

  // Whether an event at `now` passes; one that passes starts the interval.
  bool admit(Clock::time_point now) {
    if (last && now - *last < every) return false;
    last = now;
    return true;
  }

private:
  Clock::duration every;
  std::optional<Clock::time_point> last;
};

}  // namespace skarvell
