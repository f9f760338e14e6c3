#pragma once
// The hand-over points between a pane's user-interface side and its worker
// tasks: a one-shot done signal, and bounded queues whose waits also end when
// that signal fires. A queue is made for one done signal and shares its lock,
// so "an item from this queue OR done" is one wait with no lost wake-ups.
// Putting never waits; only taking does.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace skarvell {

class DoneSignal {
public:
  static std::shared_ptr<DoneSignal> create() { return std::make_shared<DoneSignal>(); }

  // Fires the signal; true for the call that fired it, false afterwards.
  bool signal() {
    {
      std::lock_guard lock(mu);
      if (fired) return false;
      fired = true;
    }
    cv.notify_all();
    return true;
  }

  bool signalled() const {
    std::lock_guard lock(mu);
    return fired;
  }

  // Waits until the signal fires or the limit passes; true once fired.
  bool waitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, limit, [&] { return fired; });
  }

private:
  template <class T>
  friend class PaneQueue;

  mutable std::mutex mu;
  std::condition_variable cv;
  bool fired = false;
};

// What a wait ended with.
enum class WaitOutcome { item, done, timeout };

template <class T>
class PaneQueue {
public:
  PaneQueue(std::size_t capacity, std::shared_ptr<DoneSignal> done)
      : capacityLimit(capacity == 0 ? 1 : capacity), doneState(std::move(done)) {}

  PaneQueue(const PaneQueue&) = delete;
  PaneQueue& operator=(const PaneQueue&) = delete;

  std::size_t capacity() const { return capacityLimit; }

  std::size_t size() const {
    std::lock_guard lock(doneState->mu);
    return items.size();
  }

  // Puts an item without waiting; false (item dropped) when the queue is full.
  bool tryPush(T item) {
    {
      std::lock_guard lock(doneState->mu);
      if (items.size() >= capacityLimit) return false;
      items.push_back(std::move(item));
    }
    doneState->cv.notify_all();
    return true;
  }

  // Puts an item without waiting, first dropping the oldest one when the
  // queue is full, so that it always holds the newest items.
  void pushNewest(T item) {
    {
      std::lock_guard lock(doneState->mu);
      if (items.size() >= capacityLimit) items.pop_front();
      items.push_back(std::move(item));
    }
    doneState->cv.notify_all();
  }

  // Takes the oldest item without waiting.
  std::optional<T> tryPop() {
    std::lock_guard lock(doneState->mu);
    return takeLocked();
  }

  // Waits for an item or the done signal. Done wins when both are ready, so
  // a closed pane's worker ends at once. Returns no item once done fired.
  std::optional<T> pop() {
    std::unique_lock lock(doneState->mu);
    doneState->cv.wait(lock, [&] { return doneState->fired || !items.empty(); });
    if (doneState->fired) return std::nullopt;
    return takeLocked();
  }

  // As pop, with a limit; `out` receives the item when the outcome is `item`.
  WaitOutcome popFor(T& out, std::chrono::milliseconds limit) {
    std::unique_lock lock(doneState->mu);
    if (!doneState->cv.wait_for(lock, limit, [&] { return doneState->fired || !items.empty(); }))
      return WaitOutcome::timeout;
    if (doneState->fired) return WaitOutcome::done;
    out = std::move(*takeLocked());
    return WaitOutcome::item;
  }

private:
  std::optional<T> takeLocked() {
    if (items.empty()) return std::nullopt;
    std::optional<T> item(std::move(items.front()));
    items.pop_front();
    return item;
  }

  const std::size_t capacityLimit;
  const std::shared_ptr<DoneSignal> doneState;
  std::deque<T> items;
};

}  // namespace skarvell
