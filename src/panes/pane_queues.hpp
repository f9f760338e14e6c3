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

class doneSignal {
public:
  static std::shared_ptr<doneSignal> create() { return std::make_shared<doneSignal>(); }

  // Fires the signal; true for the call that fired it, false afterwards.
  bool signal() {
    {
      std::lock_guard lock(mu_);
      if (fired_) return false;
      fired_ = true;
    }
    cv_.notify_all();
    return true;
  }

  bool signalled() const {
    std::lock_guard lock(mu_);
    return fired_;
  }

  // Waits until the signal fires or the limit passes; true once fired.
  bool waitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return fired_; });
  }

private:
  template <class T>
  friend class paneQueue;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool fired_ = false;
};

// What a wait ended with.
enum class waitOutcome { item, done, timeout };

template <class T>
class paneQueue {
public:
  paneQueue(std::size_t capacity, std::shared_ptr<doneSignal> done)
      : capacity_(capacity == 0 ? 1 : capacity), done_(std::move(done)) {}

  paneQueue(const paneQueue&) = delete;
  paneQueue& operator=(const paneQueue&) = delete;

  std::size_t capacity() const { return capacity_; }

  std::size_t size() const {
    std::lock_guard lock(done_->mu_);
    return items_.size();
  }

  // Puts an item without waiting; false (item dropped) when the queue is full.
  bool tryPush(T item) {
    {
      std::lock_guard lock(done_->mu_);
      if (items_.size() >= capacity_) return false;
      items_.push_back(std::move(item));
    }
    done_->cv_.notify_all();
    return true;
  }

  // Puts an item without waiting, first dropping the oldest one when the
  // queue is full, so that it always holds the newest items.
  void pushNewest(T item) {
    {
      std::lock_guard lock(done_->mu_);
      if (items_.size() >= capacity_) items_.pop_front();
      items_.push_back(std::move(item));
    }
    done_->cv_.notify_all();
  }

  // Takes the oldest item without waiting.
  std::optional<T> tryPop() {
    std::lock_guard lock(done_->mu_);
    return takeLocked();
  }

  // Waits for an item or the done signal. Done wins when both are ready, so
  // a closed pane's worker ends at once. Returns no item once done fired.
  std::optional<T> pop() {
    std::unique_lock lock(done_->mu_);
    done_->cv_.wait(lock, [&] { return done_->fired_ || !items_.empty(); });
    if (done_->fired_) return std::nullopt;
    return takeLocked();
  }

  // As pop, with a limit; `out` receives the item when the outcome is `item`.
  waitOutcome popFor(T& out, std::chrono::milliseconds limit) {
    std::unique_lock lock(done_->mu_);
    if (!done_->cv_.wait_for(lock, limit, [&] { return done_->fired_ || !items_.empty(); }))
      return waitOutcome::timeout;
    if (done_->fired_) return waitOutcome::done;
    out = std::move(*takeLocked());
    return waitOutcome::item;
  }

private:
  std::optional<T> takeLocked() {
    if (items_.empty()) return std::nullopt;
    std::optional<T> item(std::move(items_.front()));
    items_.pop_front();
    return item;
  }

  const std::size_t capacity_;
  const std::shared_ptr<doneSignal> done_;
  std::deque<T> items_;
};

}  // namespace skarvell
