// Many connects, disconnects and sends from several threads against live
// servers: no race, no message of an outdated attempt, nothing left open.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/task.hpp"
#include "engine/engine.hpp"
#include "support/collector.hpp"
#include "support/script_server.hpp"
#include "support/telnetd.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;

// Four workers mix connects, disconnects and sends on one engine. Once they are done and a last
// connection is closed, the engine's tasks must end and the server must have seen each accepted
// connection close.
TEST(EngineConcurrency, StormLeavesNothingOpen) {
  constexpr int rounds = 40;
  constexpr int threads = 4;
  std::atomic<int> open{0};
  std::atomic<int> total{0};
  test::ScriptServer server(
      [&](test::ScriptPeer& peer) {
        // Raised for each accepted connection and lowered only when the peer sees the client
        // close, so whatever remains above zero is a connection left open.
        ++open;
        ++total;
        peer.send("welcome\r\n");
        // Echo until the client goes away.
        // A connection still open after the bound stays counted as open.
        for (int i = 0; i < 1000; ++i) {
          std::string got = peer.recvFor(20ms);
          if (!got.empty()) peer.send(got);
          if (peer.waitClosed(1ms)) {
            --open;
            break;
          }
        }
      },
      threads * rounds * 2 + 8);

  auto out = std::make_shared<test::TextCollector>();
  auto engine = Engine::create([out](std::string_view t) { (*out)(t); });
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // t is captured by value because the loop changes it while the workers run; the rest is shared
    // by reference and outlives them, as they are joined below.
    workers.emplace_back([&, t] {
      for (int i = 0; i < rounds; ++i) {
        // Adding t shifts the cycle per thread: at i = 0 threads 0 to 3 connect, disconnect, send
        // and connect, so different actions overlap.
        switch ((i + t) % 3) {
          case 0: connectByName(*engine, {"Telnet", "127.0.0.1", server.port()}); break;
          case 1: engine->disconnect(); break;
          default: (void)engine->send("ping\r"); break;
        }
        if (i % 7 == 0) std::this_thread::sleep_for(2ms);
      }
    });
  }
  for (auto& w : workers) w.join();
  connectByName(*engine, {"Telnet", "127.0.0.1", server.port()});
  ASSERT_TRUE(out->waitFor("welcome"));
  engine->disconnect();
  // The tasks have to finish before the count is read, since one still running could yet open or
  // close a connection.
  ASSERT_TRUE(waitForTasks(30s)) << runningTasks() << " tasks still running; " << total
                                 << " connections accepted, " << open << " open";
  // The server notices a close slightly later than the client makes it, so the count gets up to
  // 200 × 50 ms = 10 s to reach zero.
  for (int i = 0; i < 200 && open > 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(open, 0) << "connections left open out of " << total;
  EXPECT_EQ(engine->stream(), nullptr);
}

TEST(EngineConcurrency, SendersBesideAReaderAgainstBusybox) {
  test::Telnetd telnetd;
  ASSERT_TRUE(telnetd.ok()) << telnetd.why();
  auto out = std::make_shared<test::TextCollector>();
  auto engine = Engine::create([out](std::string_view t) { (*out)(t); });
  connectByName(*engine, {"Telnet", "127.0.0.1", telnetd.port()});
  ASSERT_TRUE(out->waitFor("Connected"));
  std::vector<std::thread> senders;
  for (int t = 0; t < 3; ++t)
    senders.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) (void)engine->send("echo s" + std::to_string(t) + "-" + std::to_string(i) + "-done\r");
    });
  for (auto& s : senders) s.join();
  for (int t = 0; t < 3; ++t) EXPECT_TRUE(out->waitFor("s" + std::to_string(t) + "-9-done"));
  engine->disconnect();
  ASSERT_TRUE(waitForTasks(20s));
  // Checked only after the tasks have ended, when no late message can follow: a disconnect asked
  // for here must not be reported as the connection dropping.
  EXPECT_FALSE(out->contains("[Telnet] Disconnected."));
}

}  // namespace
}  // namespace skarvell
