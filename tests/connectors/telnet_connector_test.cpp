#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "common/task.hpp"
#include "connectors/telnet_connector.hpp"
#include "engine/engine.hpp"
#include "support/collector.hpp"
#include "support/loopback.hpp"
#include "support/script_server.hpp"
#include "support/telnetd.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;
using test::ScriptPeer;
using test::ScriptServer;
using test::TextCollector;

const std::string connected = "\r\n[Telnet] Connected (unencrypted).\r\n";
const std::string disconnected = "\r\n[Telnet] Disconnected.\r\n";

struct Pane {
  explicit Pane(EngineOptions options = {})
      : out(std::make_shared<TextCollector>()),
        engine(Engine::create([c = out](std::string_view t) { (*c)(t); }, options)) {}
  // Ends the session and waits for its tasks, so that none runs on into the next test. Tests
  // create their server before the pane; locals are destroyed in reverse order, so the server is
  // still there at this point.
  ~Pane() {
    engine->disconnect();
    EXPECT_TRUE(waitForTasks(20s));
  }
  // Must stay ahead of engine: members are built in declaration order, and engine's initialiser
  // copies this pointer into its callback.
  std::shared_ptr<TextCollector> out;
  std::shared_ptr<Engine> engine;
};

// Takes ints because 255 in a braced list of char would be a narrowing error where char is signed.
// Zero bytes are kept, which a plain C string would cut off.
std::string iac(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

class BusyboxTelnet : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok()) << server.why();
  }
  test::Telnetd server;
};

TEST_F(BusyboxTelnet, ShellRoundTripAndServerClose) {
  Pane pane;
  connectByName(*pane.engine, {"Telnet", "127.0.0.1", server.port()});
  ASSERT_TRUE(pane.out->waitFor(connected)) << pane.out->text();
  // The shell works out 6*7, so "marker-42" can only be its output; the echo of the typed line
  // still shows the formula. send returns an error that tests false on success.
  ASSERT_FALSE(pane.engine->send("echo marker-$((6*7))\r"));
  ASSERT_TRUE(pane.out->waitFor("marker-42")) << pane.out->text();
  ASSERT_FALSE(pane.engine->send("exit\r"));
  ASSERT_TRUE(pane.out->waitFor(disconnected)) << pane.out->text();
  // A 0xff byte here would be a Telnet command that slipped through to the pane.
  EXPECT_EQ(pane.out->text().find('\xff'), std::string::npos);
  EXPECT_EQ(pane.out->text().rfind(connected, 0), 0u);
}

// The shell's terminal takes the pane's size at connect and after a resize.
// (busybox telnetd never asks for the terminal type, so $TERM there is its
// own; the TERMINAL-TYPE answer is checked against a scripted server.)
TEST_F(BusyboxTelnet, ShellSeesThePaneSize) {
  Pane pane;
  connectByName(*pane.engine, {"Telnet", "127.0.0.1", server.port(), "", "", 100, 30});
  ASSERT_TRUE(pane.out->waitFor(connected)) << pane.out->text();
  // The server's DO NAWS comes before its first output, so once an echo is
  // back our size has gone out before anything typed after it.
  ASSERT_FALSE(pane.engine->send("echo ready-$((2*3))\r"));
  ASSERT_TRUE(pane.out->waitFor("ready-6")) << pane.out->text();
  // stty prints rows before columns, so a pane of 100 by 30 reads "30 100".
  ASSERT_FALSE(pane.engine->send("echo size=$(stty size)\r"));
  ASSERT_TRUE(pane.out->waitFor("size=30 100")) << pane.out->text();
  pane.engine->resize(132, 43);
  ASSERT_FALSE(pane.engine->send("echo size=$(stty size)-again\r"));
  ASSERT_TRUE(pane.out->waitFor("size=43 132-again")) << pane.out->text();
}

TEST_F(BusyboxTelnet, UserDisconnectShowsNothing) {
  Pane pane;
  connectByName(*pane.engine, {"Telnet", "127.0.0.1", server.port()});
  ASSERT_TRUE(pane.out->waitFor(connected));
  pane.engine->disconnect();
  ASSERT_TRUE(waitForTasks(10s));  // the reader has ended
  // A session ended by the user leaves no closing line, unlike one the server ends.
  EXPECT_FALSE(pane.out->contains("Disconnected")) << pane.out->text();
  EXPECT_EQ(pane.engine->send("x").text(), "not connected");
}

// The answers to a server's option requests, as the server receives them,
// and the pane's size as it changes before and after NAWS is agreed.
TEST(TelnetConnector, AnswersOptionRequestsExactly) {
  // These promises fix the order between test and server script: each resize happens before the
  // server's next step. The script's waits are limited to 5 s, so a test that stops early does not
  // leave it waiting for good.
  std::promise<void> resizedEarly;
  std::promise<std::string> received;
  std::promise<void> resizedLate;
  std::promise<std::string> update;
  ScriptServer server([&](ScriptPeer& peer) {
    peer.send("hi");
    if (resizedEarly.get_future().wait_for(5s) != std::future_status::ready) return;
    peer.send(iac({255, 253, 1, 255, 253, 31, 255, 251, 1, 255, 251, 3}));
    peer.send(iac({255, 253, 24, 255, 252, 1, 255, 254, 1, 255, 250, 24, 1, 255, 240, 255, 253, 31}) + "ho");
    // 41 is the exact length of the expected answers. The second DO NAWS gets none; a surplus
    // answer would turn up at the start of the 9 bytes read next and fail that comparison.
    received.set_value(peer.recvExactly(41, 5s));
    if (resizedLate.get_future().wait_for(5s) != std::future_status::ready) return;
    update.set_value(peer.recvExactly(9, 5s));
    peer.send("bye");
    peer.recvFor(200ms);
  });
  Pane pane;
  connectByName(*pane.engine, {"Telnet", "127.0.0.1", server.port(), "", "", 80, 24});
  ASSERT_TRUE(pane.out->waitFor("hi")) << pane.out->text();
  pane.engine->resize(100, 30);  // before the server asks: kept for its DO NAWS
  // Set only after the resize, so the server's DO NAWS must find 100 by 30 and not the 80 by 24
  // given at connect.
  resizedEarly.set_value();
  ASSERT_TRUE(pane.out->waitFor("ho")) << pane.out->text();
  EXPECT_EQ(received.get_future().get(),
            iac({255, 251, 1, 255, 251, 31, 255, 250, 31, 0, 100, 0, 30, 255, 240, 255, 253, 1,
                 255, 253, 3, 255, 251, 24, 255, 254, 1, 255, 252, 1, 255, 250, 24, 0}) +
                "XTERM" + iac({255, 240}));
  pane.engine->resize(120, 50);  // NAWS agreed: sent at once
  resizedLate.set_value();
  EXPECT_EQ(update.get_future().get(), iac({255, 250, 31, 0, 120, 0, 50, 255, 240}));
  ASSERT_TRUE(pane.out->waitFor("bye")) << pane.out->text();
  // "hi", "ho" and "bye" join up without a gap: the commands sent between them leave no trace in
  // the pane.
  EXPECT_EQ(pane.out->text(), connected + "hihobye");
  ASSERT_TRUE(pane.out->waitFor(disconnected));
}

// A break is the command IAC BRK, written as it is (not as a data byte 255
// would be) and in its place between the keys.
TEST(TelnetConnector, BreakGoesOutAsIacBrkBetweenTheKeys) {
  std::promise<std::string> received;
  ScriptServer server([&](ScriptPeer& peer) {
    peer.send("hi");
    received.set_value(peer.recvExactly(4, 5s));
  });
  Pane pane;
  EXPECT_EQ(pane.engine->sendBreak().text(), "this connection has no break");  // no request yet
  connectByName(*pane.engine, {"Telnet", "127.0.0.1", server.port(), "", "", 80, 24});
  ASSERT_TRUE(pane.out->waitFor("hi")) << pane.out->text();
  ASSERT_FALSE(pane.engine->send("a"));
  ASSERT_FALSE(pane.engine->sendBreak());
  ASSERT_FALSE(pane.engine->send("b"));
  EXPECT_EQ(received.get_future().get(), "a" + iac({255, 243}) + "b");
  ASSERT_TRUE(pane.out->waitFor(disconnected));
}

TEST(TelnetConnector, ClosedPortFailsFast) {
  const int port = test::freeLoopbackPort();
  Pane pane;
  const auto start = std::chrono::steady_clock::now();
  connectByName(*pane.engine, {"Telnet", "127.0.0.1", port});
  ASSERT_TRUE(waitForTasks(10s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  const std::string text = pane.out->text();
  // rfind with position 0 tests for a prefix. The reason after the last colon is left open, as its
  // wording is not fixed here.
  EXPECT_EQ(text.rfind("\r\n[Telnet] dial tcp 127.0.0.1:" + std::to_string(port) + ": ", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(TelnetConnector, DialIsCutAtItsLimit) {
  test::BlackHole hole;
  ASSERT_TRUE(hole.ready());
  Pane pane(EngineOptions{400ms});
  const auto start = std::chrono::steady_clock::now();
  connectByName(*pane.engine, {"Telnet", "127.0.0.1", hole.port()});
  ASSERT_TRUE(pane.out->waitFor("[Telnet] ", 10s));
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower bound shows that the dial really waited for its 400 ms limit, with 50 ms of slack
  // for timers; the upper one shows that the limit cut it off.
  EXPECT_GE(took, 350ms);
  EXPECT_LT(took, 3s);
  EXPECT_NE(pane.out->text().find("i/o timeout"), std::string::npos) << pane.out->text();
}

// A dial that fails after the user disconnected still reports its failure.
TEST(TelnetConnector, FailureAfterDisconnectWhileDiallingIsShown) {
  test::BlackHole hole;
  ASSERT_TRUE(hole.ready());
  Pane pane(EngineOptions{400ms});
  connectByName(*pane.engine, {"Telnet", "127.0.0.1", hole.port()});
  pane.engine->disconnect();
  ASSERT_TRUE(pane.out->waitFor("i/o timeout", 10s)) << pane.out->text();
  EXPECT_EQ(pane.out->text().rfind("\r\n[Telnet] dial tcp 127.0.0.1:", 0), 0u);
  EXPECT_EQ(pane.engine->stream(), nullptr);
}

TEST(TelnetConnector, BracketedHostsFailWithADialError) {
  for (const char* host : {"[::1]", "10.0.0.5:2323"}) {
    Pane pane(EngineOptions{2s});
    connectByName(*pane.engine, {"Telnet", host, 23});
    ASSERT_TRUE(waitForTasks(10s));
    const std::string expected = std::string("\r\n[Telnet] dial tcp [") + host + "]:23: ";
    EXPECT_EQ(pane.out->text().rfind(expected, 0), 0u) << pane.out->text();
  }
}

TEST(TelnetConnector, Ipv6LoopbackIsDialledInBrackets) {
  std::atomic<bool> reached{false};
  // A plain IPv6 listener; skip where the sandbox has no ::1.
  net::ensureSocketsReady();
  net::SocketHandle l(::socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  if (!l.valid() || ::bind(l.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(l.get(), 4) != 0)
    GTEST_SKIP() << "no IPv6 loopback here";
  // The address was bound with port 0, so the system chose a free port, which is read back here.
  socklen_t len = sizeof a;
  getsockname(l.get(), reinterpret_cast<sockaddr*>(&a), &len);
  Pane pane;
  connectByName(*pane.engine, {"Telnet", "::1", ntohs(a.sin6_port)});
  ASSERT_TRUE(pane.out->waitFor(connected)) << pane.out->text();
  // Accepting this late works because the system completes connections into the listen queue by
  // itself; the connector can report success before this call.
  net::SocketHandle peer(::accept(l.get(), nullptr, nullptr));
  reached = peer.valid();
  EXPECT_TRUE(reached);
}

// A connector whose attempt is outdated closes its fresh connection at once
// and shows nothing.
TEST(TelnetConnector, RefusedAttachClosesTheConnectionSilently) {
  std::atomic<bool> sawClose{false};
  ScriptServer server([&](ScriptPeer& peer) {
    peer.send("early text");
    sawClose = peer.waitClosed(5s);
  });
  Pane pane;
  // Taken before the disconnect, which makes it outdated. connectTelnet is called directly because
  // it accepts a generation from the caller.
  const auto stale = pane.engine->currentGeneration();
  pane.engine->disconnect();
  connectTelnet(*pane.engine, stale, {"Telnet", "127.0.0.1", server.port()});
  ASSERT_TRUE(waitForTasks(10s));
  // The flag is set on the server's side, possibly after the client's tasks have ended, so it is
  // polled for up to 100 times 50 ms, or 5 s.
  for (int i = 0; i < 100 && !sawClose; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(sawClose);
  EXPECT_EQ(pane.out->text(), "");
}

// Two connects in a row: only the second attempt's stream stays attached.
TEST(TelnetConnector, SecondConnectWins) {
  std::atomic<int> closedByClient{0};
  ScriptServer server(
      [&](ScriptPeer& peer) {
        peer.send("hello");
        if (peer.waitClosed(10s)) ++closedByClient;
      },
      2);
  Pane pane;
  connectByName(*pane.engine, {"Telnet", "127.0.0.1", server.port()});
  connectByName(*pane.engine, {"Telnet", "127.0.0.1", server.port()});
  ASSERT_TRUE(pane.out->waitFor(connected));
  for (int i = 0; i < 100 && closedByClient < 1; ++i) std::this_thread::sleep_for(50ms);
  // Gives a wrong second close time to show up before the count is compared with exactly 1.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(closedByClient, 1);  // the first attempt's connection
  ASSERT_NE(pane.engine->stream(), nullptr);
  EXPECT_FALSE(pane.engine->send("still attached"));
  pane.engine->disconnect();
  for (int i = 0; i < 100 && closedByClient < 2; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(closedByClient, 2);
}

// Garbage and truncated sequences never crash or hang the reader.
TEST(TelnetConnector, GarbageFromTheServerEndsCleanly) {
  std::string garbage;
  // A fixed seed makes every run send the same bytes, so a failure can be repeated. The bytes come
  // from bits 16 to 23, since the low bits of such a generator repeat after short periods.
  unsigned seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>((seed >> 16) & 0xff));
  }
  garbage += iac({255, 250, 1, 2, 3});  // a subnegotiation that never ends
  ScriptServer server([&](ScriptPeer& peer) {
    peer.send(garbage);
    peer.recvFor(300ms);
  });
  Pane pane;
  connectByName(*pane.engine, {"Telnet", "127.0.0.1", server.port()});
  ASSERT_TRUE(pane.out->waitFor(disconnected, 10s)) << pane.out->text().size();
  // Filtering may drop bytes but not add any, so the pane holds at most the garbage plus the two
  // status lines.
  EXPECT_LE(pane.out->text().size(), garbage.size() + connected.size() + disconnected.size());
}

}  // namespace
}  // namespace skarvell
