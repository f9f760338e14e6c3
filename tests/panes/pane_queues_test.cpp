/*
 * Checks the bounded queues that carry a pane's typed text and size changes to its workers, and
 * the done signal that ends waits on them. Some tests work a queue directly on one thread; others
 * leave a thread blocked in a pop and end it through markClosed or the signal. A blocked pop
 * returns empty only once done is signalled, so that must come before each join.
 */
#include "panes/pane_queues.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "panes/terminal_tab.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;

TEST(PaneQueues, NewRecordHasItsQueues) {
  auto tab = makeTerminalTab(nullptr, "SSH  h", "SSH");
  ASSERT_TRUE(tab->input && tab->resize && tab->done);
  EXPECT_EQ(tab->input->capacity(), 512u);
  EXPECT_EQ(tab->resize->capacity(), 1u);
  EXPECT_FALSE(tab->done->signalled());
  EXPECT_FALSE(tab->closed.load());
  EXPECT_NE(tab->term, nullptr);
  EXPECT_EQ(tab->view, nullptr);
}

// The texts "0" to "511" fill the queue. The refused push leaves the size at 512, and popping "0"
// frees exactly the one place that "again" then takes at the back.
TEST(PaneQueues, InputRefusesThe513thTextAndKeepsOrder) {
  auto done = DoneSignal::create();
  InputQueue q(512, done);
  for (int i = 0; i < 512; ++i) ASSERT_TRUE(q.tryPush(std::to_string(i)));
  EXPECT_FALSE(q.tryPush("513"));
  EXPECT_EQ(q.size(), 512u);
  EXPECT_EQ(q.tryPop()->text, "0");
  EXPECT_TRUE(q.tryPush("again"));
  std::string last;
  while (auto t = q.tryPop()) last = t->text;
  EXPECT_EQ(last, "again");
  EXPECT_FALSE(q.tryPop());
}

TEST(PaneQueues, ResizeKeepsOnlyTheNewestPair) {
  auto done = DoneSignal::create();
  ResizeQueue q(1, done);
  q.pushNewest({80, 24});
  q.pushNewest({100, 30});
  EXPECT_EQ(q.size(), 1u);
  EXPECT_EQ(*q.tryPop(), (CellSize{100, 30}));
  EXPECT_FALSE(q.tryPop());
}

TEST(PaneQueues, DoneFiresOnceAndEndsWaits) {
  auto done = DoneSignal::create();
  InputQueue q(4, done);
  PaneInput out("");
  EXPECT_EQ(q.popFor(out, 20ms), WaitOutcome::timeout);
  EXPECT_TRUE(done->signal());
  EXPECT_FALSE(done->signal());
  EXPECT_TRUE(done->signalled());
  EXPECT_EQ(q.popFor(out, 20ms), WaitOutcome::done);
  // Done wins over waiting items, so a closed pane's worker ends at once.
  ASSERT_TRUE(q.tryPush("late"));
  EXPECT_FALSE(q.pop());
}

// The worker reads closed right after its pop comes back empty, so it sees true only if the flag
// was set before done was signalled.
TEST(PaneQueues, MarkClosedSetsClosedBeforeDone) {
  auto tab = makeTerminalTab(nullptr, "t", "Telnet");
  std::atomic<bool> sawClosed{false};
  std::thread worker([&, done = tab->done, input = tab->input] {
    EXPECT_FALSE(input->pop());
    sawClosed = tab->closed.load();
  });
  std::this_thread::sleep_for(10ms);
  markClosed(*tab);
  worker.join();
  EXPECT_TRUE(sawClosed.load());
}

// Two workers wait on one pane's queues, as the input and resize workers do;
// a producer feeds both, then done ends both even while they wait.
TEST(PaneQueues, WorkersTakeEverythingInOrderAndEndOnDone) {
  auto tab = makeTerminalTab(nullptr, "t", "SSH");
  std::vector<std::string> got;
  std::vector<CellSize> sizes;
  std::thread inputWorker([input = tab->input, &got] {
    while (auto text = input->pop()) got.push_back(text->text);
  });
  std::thread resizeWorker([resize = tab->resize, &sizes] {
    while (auto size = resize->pop()) sizes.push_back(*size);
  });
  int pushed = 0;
  for (int i = 0; i < 2000; ++i) {
    // A number refused by a full queue is dropped, not retried, so the received texts may skip
    // numbers but must still rise.
    if (tab->input->tryPush(std::to_string(i))) ++pushed;
    else std::this_thread::yield();
    tab->resize->pushNewest({i, i});
  }
  // Let the input worker drain before closing (bounded).
  for (int i = 0; i < 2000 && tab->input->size() > 0; ++i) std::this_thread::sleep_for(1ms);
  // Done beats queued items, so closing before the drain would leave fewer texts received than
  // were counted as pushed.
  markClosed(*tab);
  inputWorker.join();
  resizeWorker.join();
  // Each vector is written by one worker alone and read only after the joins, so neither needs a
  // lock.
  ASSERT_EQ(static_cast<int>(got.size()), pushed);
  for (std::size_t i = 1; i < got.size(); ++i) EXPECT_LT(std::stoi(got[i - 1]), std::stoi(got[i]));
  for (std::size_t i = 1; i < sizes.size(); ++i) EXPECT_LT(sizes[i - 1].cols, sizes[i].cols);
}

TEST(PaneQueues, DoneFromAnotherThreadWakesAWaiter) {
  auto done = DoneSignal::create();
  ResizeQueue q(1, done);
  std::thread signaller([done] {
    std::this_thread::sleep_for(20ms);
    done->signal();
  });
  CellSize s;
  // The 10 s bound is far beyond the 20 ms signal, so a missed wake shows up as a timeout.
  EXPECT_EQ(q.popFor(s, 10s), WaitOutcome::done);
  signaller.join();
}

}  // namespace
}  // namespace skarvell
