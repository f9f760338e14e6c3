// A serial console's break on a real serial line under Wine (a socat
// pseudo-terminal pair mapped to a COM port). Wine puts the break on the
// pseudo terminal (TIOCSBRK), where the far end never sees it, so the
// system calls are watched through the serial layer's table: each still
// goes to the system, and must succeed there.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "common/task.hpp"
#include "connectors/serial_break_win.hpp"
#include "engine/engine.hpp"
#include "protocols/protocols.hpp"
#include "serial_line.hpp"
#include "support/collector.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Call {
  bool set;  // SetCommBreak, else ClearCommBreak
  HANDLE port;
  Clock::time_point at;
  BOOL result;
};

std::mutex callsMu;
std::vector<Call> calls;

BOOL record(bool set, HANDLE port) {
  const BOOL result = set ? SetCommBreak(port) : ClearCommBreak(port);
  std::lock_guard lock(callsMu);
  calls.push_back({set, port, Clock::now(), result});
  return result;
}
BOOL WINAPI recordSet(HANDLE port) { return record(true, port); }
BOOL WINAPI recordClear(HANDLE port) { return record(false, port); }

class SerialBreak : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(mode.ok()) << "could not copy the mode stand-in";
    ASSERT_TRUE(line.ok()) << line.why();
    std::lock_guard lock(callsMu);
    calls.clear();
    serialBreakCalls = {recordSet, recordClear};
  }
  void TearDown() override {
    engine->disconnect();
    EXPECT_TRUE(waitForTasks(20s));
    serialBreakCalls = {};
  }
  test::ModeStandIn mode;
  test::ScopedEnv pathEnv{"PATH", mode.folder()};
  test::ScopedEnv logEnv{"MODE_STANDIN_LOG", mode.logPath()};
  test::SerialLine line;
  std::shared_ptr<test::TextCollector> out = std::make_shared<test::TextCollector>();
  std::shared_ptr<Engine> engine = Engine::create([c = out](std::string_view t) { (*c)(t); });
};

// The line is held in its break state for 300 ms on the port's own handle,
// between the bytes typed before and after it.
TEST_F(SerialBreak, HoldsTheLineInBreakForItsTimeBetweenTheKeys) {
  connectByName(*engine, {"Console", line.port(), 9600});
  ASSERT_TRUE(out->waitFor("[Console] Connected to ")) << out->text();
  ASSERT_FALSE(engine->send("a"));
  const Clock::time_point asked = Clock::now();
  ASSERT_FALSE(engine->sendBreak());
  const Clock::time_point done = Clock::now();
  ASSERT_FALSE(engine->send("b"));
  EXPECT_TRUE(line.waitFarReceived("ab")) << line.farReceived();

  std::lock_guard lock(callsMu);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].set);
  EXPECT_FALSE(calls[1].set);
  EXPECT_EQ(calls[0].port, calls[1].port);
  EXPECT_TRUE(calls[0].result) << "SetCommBreak failed on the port";
  EXPECT_TRUE(calls[1].result) << "ClearCommBreak failed on the port";
  // The port's handle: a comm device the system reports on.
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  EXPECT_TRUE(GetCommState(calls[0].port, &dcb));
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_GE(calls[1].at - calls[0].at, std::chrono::milliseconds(serialBreakMilliseconds) - 5ms);
  // The wait is the caller's, inside sendBreak.
  EXPECT_GE(calls[0].at, asked);
  EXPECT_LE(calls[1].at, done);
}

// Closing the port during the break cuts the wait short, and the line is
// still taken out of its break state before the handle goes.
TEST_F(SerialBreak, DisconnectDuringTheBreakStillEndsIt) {
  connectByName(*engine, {"Console", line.port(), 9600});
  ASSERT_TRUE(out->waitFor("[Console] Connected to ")) << out->text();
  startTask([e = engine] { e->sendBreak(); });
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard lock(callsMu);
      if (!calls.empty()) break;
    }
    std::this_thread::sleep_for(1ms);
  }
  engine->disconnect();
  ASSERT_TRUE(waitForTasks(20s));
  std::lock_guard lock(callsMu);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[1].set);
  EXPECT_EQ(calls[0].port, calls[1].port);
  EXPECT_TRUE(calls[1].result) << "ClearCommBreak failed: the handle was gone";
}

}  // namespace
}  // namespace skarvell
