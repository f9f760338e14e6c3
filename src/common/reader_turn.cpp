#include "common/reader_turn.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace skarvell {
namespace {

// Never destroyed: readers may still be at work while the program ends.
struct Turns {
  std::mutex lock;
  bool taken = false;
  // The readers waiting, first first; each waits on its own condition, so a
  // hand-over wakes the next reader alone.
  std::deque<std::condition_variable*> waiting;
};

Turns& turns() {
  static Turns* t = new Turns;
  return *t;
}

struct Window {
  std::mutex lock;
  std::condition_variable idle;
  std::atomic<int> atWork{0};
  // A reader waits for the window's thread (one at most: the turn's holder),
  // so the end of a message needs to wake it. Without one waiting, the end of
  // a message costs nothing more.
  std::atomic<bool> awaited{false};
  // Whose messages these are: that thread may take a turn too (to write a
  // line of the program's), and must not wait for itself then.
  std::atomic<std::thread::id> thread{};
  // When its present message began.
  std::atomic<std::chrono::steady_clock::time_point> since{};
};

Window& window() {
  static Window* w = new Window;
  return *w;
}

bool onTheWindowsThread() { return window().thread.load() == std::this_thread::get_id(); }

void letTheWindowFinish() {
  Window& w = window();
  if (w.atWork.load() == 0 || onTheWindowsThread()) return;
  // A message that has run long already is no ordinary one (Wine's rich edit
  // lays out a hostile peer's endless line again on every change, for
  // seconds): readers waiting for it would only make the line reach the
  // view in more, and dearer, pieces.
  if (std::chrono::steady_clock::now() - w.since.load() > windowMessageTakenAsLong) return;
  std::unique_lock l(w.lock);
  w.awaited.store(true);
  // Checked again after `awaited` is set: a message ending in between either
  // sees it set and wakes this wait (under the lock), or ends before the
  // check here.
  w.idle.wait_for(l, windowFirstAtMost, [&] { return w.atWork.load() == 0; });
  w.awaited.store(false);
}

}  // namespace

ReaderTurn::ReaderTurn() {
  Turns& t = turns();
  {
    std::unique_lock l(t.lock);
    if (t.taken || !t.waiting.empty()) {
      std::condition_variable mine;
      // The window's thread (writing a line of the program's, or echoing a
      // key) goes ahead of the readers: the user waits for it.
      if (onTheWindowsThread()) t.waiting.push_front(&mine);
      else t.waiting.push_back(&mine);
      mine.wait(l, [&] { return !t.taken && t.waiting.front() == &mine; });
      t.waiting.pop_front();
    }
    t.taken = true;
  }
  letTheWindowFinish();
}

ReaderTurn::~ReaderTurn() {
  Turns& t = turns();
  std::lock_guard l(t.lock);
  t.taken = false;
  // Woken under the lock: the waiter cannot leave (and take its condition
  // with it) before this returns.
  if (!t.waiting.empty()) t.waiting.front()->notify_one();
}

std::size_t readersWaiting() {
  Turns& t = turns();
  std::lock_guard l(t.lock);
  return t.waiting.size();
}

WindowAtWork::WindowAtWork() {
  Window& w = window();
  w.thread.store(std::this_thread::get_id());
  if (w.atWork.load() == 0) w.since.store(std::chrono::steady_clock::now());
  w.atWork.fetch_add(1);
}

WindowAtWork::~WindowAtWork() {
  Window& w = window();
  if (w.atWork.fetch_sub(1) == 1 && w.awaited.load()) {
    std::lock_guard l(w.lock);
    w.idle.notify_all();
  }
}

}  // namespace skarvell
