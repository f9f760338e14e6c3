// A paste to a slow device a line at a time: each line once the device
// answered the one before, or after the bound; Escape and a closed pane end
// it at once; and in a serial pane, the whole path from the queued paste to
// the stream, with the device's bytes coming back through the pane's output.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "common/task.hpp"
#include "common/text.hpp"
#include "engine/engine.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/pane_paste.hpp"
#include "panes/pane_queues.hpp"
#include "panes/pane_workers.hpp"
#include "panes/paste_pacing.hpp"
#include "panes/paste_text.hpp"
#include "panes/terminal_input.hpp"
#include "end_pane.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A device that takes a line when idle, is busy for a while (dropping what
// comes meanwhile), then answers a few bytes through `answer`.
class SlowDevice {
public:
  SlowDevice(std::chrono::milliseconds busyFor, std::function<void()> answer)
      : busy(busyFor), answerByte(std::move(answer)), worker([this] { run(); }) {}
  ~SlowDevice() {
    {
      std::lock_guard lock(mu);
      ending = true;
    }
    cv.notify_all();
    worker.join();
  }
  void receive(std::string_view bytes) {
    std::lock_guard lock(mu);
    if (working) {
      dropped += bytes;
      return;
    }
    taken += bytes;
    working = true;
    cv.notify_all();
  }
  std::string takenText() {
    std::lock_guard lock(mu);
    return taken;
  }
  std::string droppedText() {
    std::lock_guard lock(mu);
    return dropped;
  }

private:
  void run() {
    std::unique_lock lock(mu);
    while (!ending) {
      cv.wait(lock, [&] { return ending || working; });
      if (ending) return;
      lock.unlock();
      std::this_thread::sleep_for(busy);
      for (int i = 0; i < 3; ++i) {  // its answer, a byte at a time
        answerByte();
        std::this_thread::sleep_for(5ms);
      }
      lock.lock();
      working = false;
    }
  }

  const std::chrono::milliseconds busy;
  const std::function<void()> answerByte;
  std::mutex mu;
  std::condition_variable cv;
  bool working = false, ending = false;
  std::string taken, dropped;
  std::thread worker;
};

std::vector<std::string> numberedLines(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("set " + std::to_string(n) + "\r");
  return lines;
}

std::string joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const auto& piece : pieces) all += piece;
  return all;
}

const PaceTimes quick{.quiet = 40ms, .noAnswer = 1000ms, .longestAnswer = 3000ms};

TEST(PastePacing, EachLineWaitsForTheAnswerToTheOneBefore) {
  PeerBytes peer;
  SlowDevice device(120ms, [&] { peer.poke(); });
  const auto lines = numberedLines(6);
  std::vector<std::size_t> heard;
  const PaceEnd end = sendPaced(
      lines, [&](std::string_view line) { device.receive(line); return true; }, peer, [] { return false; },
      [&](std::size_t line) { heard.push_back(line); }, quick);
  EXPECT_EQ(end, PaceEnd::sent);
  EXPECT_EQ(device.takenText(), joined(lines));
  EXPECT_EQ(device.droppedText(), "");
  EXPECT_EQ(heard, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6}));
}

TEST(PastePacing, SilenceGetsTheNextLineAfterTheBound) {
  PeerBytes peer;
  std::vector<Clock::time_point> sent;
  const PaceTimes times{.quiet = 40ms, .noAnswer = 300ms, .longestAnswer = 3000ms};
  sendPaced(
      numberedLines(3), [&](std::string_view) { sent.push_back(Clock::now()); return true; }, peer,
      [] { return false; }, {}, times);
  ASSERT_EQ(sent.size(), 3u);
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_GE(sent[i] - sent[i - 1], 300ms) << i;
    EXPECT_LT(sent[i] - sent[i - 1], 3000ms) << i;  // not waiting for an answer that never comes
  }
}

// Escape, and a closing pane, end the wait they come in, well before its
// bound, and nothing more is sent.
TEST(PastePacing, StoppingEndsTheWaitAndTheRest) {
  for (const bool byWake : {true, false}) {
    PeerBytes peer;
    std::atomic<bool> escaped{false};
    const auto done = DoneSignal::create();
    std::vector<std::string> sent;
    std::thread stopper;
    const PaceTimes slow{.quiet = 40ms, .noAnswer = 20000ms, .longestAnswer = 20000ms};
    const auto start = Clock::now();
    const PaceEnd end = sendPaced(
        numberedLines(5),
        [&](std::string_view line) {
          sent.emplace_back(line);
          if (sent.size() == 1)
            stopper = std::thread([&] {
              std::this_thread::sleep_for(100ms);
              if (byWake) {  // Escape: its flag, and a wake for the wait
                escaped = true;
                peer.wake();
              } else {
                done->signal();  // the pane closed: the wait looks at it
              }
            });
          return true;
        },
        peer, [&] { return escaped.load() || done->signalled(); }, {}, slow);
    stopper.join();
    EXPECT_EQ(end, PaceEnd::stopped) << byWake;
    EXPECT_EQ(sent, (std::vector<std::string>{"set 1\r"})) << byWake;
    EXPECT_LT(Clock::now() - start, 10s) << byWake;
  }
}

TEST(PastePacing, AFailedLineEndsThePaste) {
  PeerBytes peer;
  int calls = 0;
  EXPECT_EQ(sendPaced(numberedLines(4), [&](std::string_view) { return ++calls < 2; }, peer, [] { return false; },
                      {}, quick),
            PaceEnd::failed);
  EXPECT_EQ(calls, 2);
}

// A stream on a slow device: writes go to it, its answers come back as the
// pane's peer output.
class DeviceStream : public ByteStream {
public:
  explicit DeviceStream(SlowDevice& d) : device(d) {}
  IoResult Read(std::span<char>) override { return {0, Error::endOfStream()}; }
  IoResult Write(std::string_view data) override {
    device.receive(data);
    return {data.size(), {}};
  }
  Error Close() override { return {}; }
  SlowDevice& device;
};

struct SerialPane {
  SerialPane()
      : engine(Engine::create(nullptr)), tab(makeTerminalTab(engine, "COM7", "Console")),
        device(150ms, [t = std::weak_ptr<terminalTab>(tab)] {
          if (auto pane = t.lock()) queueOutput(pane, "k", OutputOrigin::peer);
        }) {
    processOutput().take();
    stream = std::make_shared<DeviceStream>(device);
    EXPECT_TRUE(engine->attach(engine->currentGeneration(), stream));
  }
  ~SerialPane() { test::endPane(*engine, *tab); }
  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    for (const auto until = Clock::now() + limit; Clock::now() < until; std::this_thread::sleep_for(10ms))
      if (done()) return true;
    return done();
  }
  std::shared_ptr<Engine> engine;
  std::shared_ptr<terminalTab> tab;
  SlowDevice device;
  std::shared_ptr<DeviceStream> stream;
};

// The whole way: a queued paste of many lines reaches a device that drops
// what comes while it is busy, whole, and the key typed meanwhile after it.
TEST(PaneQueuesPaste, ASerialDeviceGetsEveryLineAndTypedKeysAfter) {
  SerialPane pane;
  startPaneWorkers(pane.tab);
  std::string lines;
  for (int n = 1; n <= 8; ++n) lines += "interface " + std::to_string(n) + "\n";
  ASSERT_TRUE(queuePaste(pane.tab, cleanPaste(lines)));
  EXPECT_TRUE(pane.tab->paste.pending());
  ASSERT_TRUE(pane.waitFor([&] { return pane.tab->paste.line.load() >= 2; }));
  onTerminalKeys(pane.tab, "q");
  ASSERT_TRUE(pane.waitFor([&] { return !pane.tab->paste.pending(); }));
  ASSERT_TRUE(pane.waitFor([&] { return pane.device.takenText().size() > lines.size(); }));
  EXPECT_EQ(pane.device.takenText(), cleanPaste(lines) + "q");
  EXPECT_EQ(pane.device.droppedText(), "");
  EXPECT_EQ(pane.tab->paste.line.load(), 0u);  // no status once it ended
}

TEST(PaneQueuesPaste, EscapeStopsWhatIsLeft) {
  SerialPane pane;
  startPaneWorkers(pane.tab);
  ASSERT_TRUE(queuePaste(pane.tab, cleanPaste("a\nb\nc\nd\ne\n")));
  ASSERT_TRUE(pane.waitFor([&] { return pane.tab->paste.line.load() >= 2; }));
  EXPECT_TRUE(pane.tab->paste.stop());
  ASSERT_TRUE(pane.waitFor([&] { return !pane.tab->paste.pending(); }, 2s));
  EXPECT_FALSE(pane.tab->paste.stop());  // nothing left to stop: Escape is a key again
  std::this_thread::sleep_for(300ms);
  const std::string taken = pane.device.takenText();
  EXPECT_TRUE(taken == "a\rb\r" || taken == "a\rb\rc\r") << taken;
}

TEST(PaneQueuesPaste, OnePieceInThePanesOwnFormOrNoneAtAll) {
  auto plain = makeTerminalTab(nullptr, "plain", "SSH");
  auto bracketing = makeTerminalTab(nullptr, "bracketing", "Telnet");
  bracketing->bracketedPaste = true;
  const std::string text = cleanPaste("ls\n\x1b[201~pwd\n");
  for (const auto& tab : {plain, bracketing}) ASSERT_TRUE(queuePaste(tab, text));
  const auto item = plain->input->tryPop();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->kind, PaneInput::Kind::paste);
  EXPECT_EQ(item->text, "ls\r[201~pwd\r");
  EXPECT_EQ(bracketing->input->tryPop()->text, "\x1b[200~ls\r[201~pwd\r\x1b[201~");
  EXPECT_FALSE(plain->paste.pending());  // only a serial line paces

  // A full queue refuses the paste whole, with the notice.
  while (plain->input->tryPush(std::string("k"))) {
  }
  EXPECT_FALSE(queuePaste(plain, text));
  std::string queued;
  while (auto key = plain->input->tryPop()) queued += key->text;
  EXPECT_EQ(queued, std::string(inputQueueRoom, 'k'));
  EXPECT_NE(plain->term->text().find(inputQueueFullNotice), std::string::npos);
}

}  // namespace
}  // namespace skarvell
