#include "common/reader_turn.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace skarvell {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) until `n` readers wait for a turn.
bool waitForWaiting(std::size_t n) {
  for (int i = 0; i < 5000; ++i) {
    if (readersWaiting() == n) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// Readers that asked one after another while the turn was held get it in
// that order, so that no pane of a flood is left behind the others.
TEST(ReaderTurn, IsGivenInTheOrderAskedFor) {
  std::mutex orderLock;
  std::vector<int> order;
  std::vector<std::thread> readers;
  {
    const ReaderTurn held;
    for (int i = 0; i < 6; ++i) {
      readers.emplace_back([&, i] {
        const ReaderTurn turn;
        std::lock_guard l(orderLock);
        order.push_back(i);
      });
      ASSERT_TRUE(waitForWaiting(static_cast<std::size_t>(i) + 1));
    }
  }
  for (auto& r : readers) r.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(readersWaiting(), 0u);
}

// A reader that just had the turn and asks again at once (the next read of a
// flood) goes behind the one already waiting, though it is running and the
// other must first wake.
TEST(ReaderTurn, AReaderAskingAgainGoesBehindThoseWaiting) {
  for (int round = 0; round < 20; ++round) {
    std::mutex orderLock;
    std::vector<char> order;
    std::thread other;
    {
      const ReaderTurn first;
      other = std::thread([&] {
        const ReaderTurn turn;
        std::lock_guard l(orderLock);
        order.push_back('o');
      });
      ASSERT_TRUE(waitForWaiting(1));
    }
    {
      const ReaderTurn again;
      std::lock_guard l(orderLock);
      order.push_back('a');
    }
    other.join();
    ASSERT_EQ(order, (std::vector<char>{'o', 'a'})) << "round " << round;
  }
}

// The window's thread, writing a line of the program's or echoing a key,
// goes ahead of the readers that wait: the user waits for it.
TEST(ReaderTurn, TheWindowsThreadGoesAheadOfWaitingReaders) {
  std::mutex orderLock;
  std::vector<char> order;
  const auto record = [&](char c) {
    std::lock_guard l(orderLock);
    order.push_back(c);
  };
  std::thread reader, windowThread;
  {
    const ReaderTurn held;
    reader = std::thread([&] {
      const ReaderTurn turn;
      record('r');
    });
    ASSERT_TRUE(waitForWaiting(1));
    windowThread = std::thread([&] {
      { const WindowAtWork marksTheThread; }
      const ReaderTurn turn;
      record('w');
    });
    ASSERT_TRUE(waitForWaiting(2));
  }
  reader.join();
  windowThread.join();
  EXPECT_EQ(order, (std::vector<char>{'w', 'r'}));
}

// A reader lets the window's thread finish its message first, but only for
// a moment: a message that never ends (a modal loop, a hung paint) does not
// stop the panes' readers.
TEST(ReaderTurn, WaitsForTheWindowOnlyAMoment) {
  std::atomic<bool> atWorkNow{false}, gotTurn{false}, windowDone{false}, gotItDuringTheWork{false};
  std::thread windowThread([&] {
    {
      const WindowAtWork atWork;
      atWorkNow = true;
      for (int i = 0; i < 10000 && !gotTurn; ++i) std::this_thread::sleep_for(1ms);
    }
    windowDone = true;
  });
  for (int i = 0; i < 5000 && !atWorkNow; ++i) std::this_thread::sleep_for(1ms);
  std::thread reader([&] {
    const ReaderTurn turn;
    gotItDuringTheWork = !windowDone;
    gotTurn = true;
  });
  reader.join();
  windowThread.join();
  EXPECT_TRUE(atWorkNow);
  EXPECT_TRUE(gotItDuringTheWork);
}

}  // namespace
}  // namespace skarvell
