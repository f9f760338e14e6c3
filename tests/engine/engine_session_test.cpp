// Where an engine's session stands, for every way a session ends: the peer
// closes, the attempt fails, Disconnect; and that an outdated attempt never
// changes the state of the one that replaced it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/task.hpp"
#include "engine/engine.hpp"
#include "ftp/support/fake_ftp.hpp"
#include "ftp/support/ftp_pane.hpp"
#include "protocols/protocols.hpp"
#include "support/collector.hpp"
#include "support/script_server.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;
using test::FtpScript;
using test::ScriptPeer;
using test::ScriptServer;
using test::TextCollector;

struct Rig {
  std::shared_ptr<TextCollector> out = std::make_shared<TextCollector>();
  std::shared_ptr<Engine> engine = Engine::create([c = out](std::string_view t) { (*c)(t); });
  ~Rig() {
    engine->disconnect();
    EXPECT_TRUE(waitForTasks(20s));
  }
};

// Holds a scripted peer until the test lets it go (bounded, so that a failed
// test never hangs its server).
class Gate {
public:
  void open() { opened = true; }
  void wait() const {
    for (int i = 0; i < 2000 && !opened; ++i) std::this_thread::sleep_for(10ms);
  }

private:
  std::atomic<bool> opened{false};
};

// Waits (bounded) until the engine's state is `wanted`; the state it ends with.
SessionState waitForState(Engine& engine, SessionState wanted) {
  for (int i = 0; i < 1000 && engine.state() != wanted; ++i) std::this_thread::sleep_for(10ms);
  return engine.state();
}

// A stream that only records whether it was closed.
class QuietStream : public ByteStream {
public:
  IoResult Read(std::span<char>) override { return {0, Error::endOfStream()}; }
  IoResult Write(std::string_view data) override { return {data.size(), {}}; }
  Error Close() override { return {}; }
};

TEST(EngineSession, TelnetPeerCloseEndsTheSessionBeforeThePaneHearsOfIt) {
  Gate gate;
  ScriptServer server([&](ScriptPeer& peer) {
    peer.send("hello\r\n");
    gate.wait();
    peer.close();
  });
  Rig rig;
  EXPECT_EQ(rig.engine->state(), SessionState::idle);
  connectByName(*rig.engine, {"Telnet", "127.0.0.1", server.port()});
  ASSERT_TRUE(rig.out->waitFor("hello\r\n"));
  EXPECT_EQ(rig.engine->state(), SessionState::live);
  gate.open();
  ASSERT_TRUE(rig.out->waitFor("[Telnet] Disconnected."));
  // Whoever sees the message may connect again at once.
  EXPECT_EQ(rig.engine->state(), SessionState::ended);
  EXPECT_NE(rig.engine->stream(), nullptr) << "the stream stays attached as before";
}

TEST(EngineSession, FtpSessionEndsWhenALineFindsTheControlConnectionGone) {
  ScriptServer server([](ScriptPeer& peer) {
    FtpScript ftp(peer);
    ftp.login();
    ftp.next();  // PWD: answered by closing
    peer.close();
  });
  Rig rig;
  connectByName(*rig.engine, test::ftpTo(server.port()));
  ASSERT_TRUE(rig.out->waitFor("ftp> "));
  EXPECT_EQ(rig.engine->state(), SessionState::live);
  ASSERT_FALSE(rig.engine->send("pwd"));
  ASSERT_TRUE(rig.out->waitFor("Error: "));
  EXPECT_EQ(waitForState(*rig.engine, SessionState::ended), SessionState::ended);
}

TEST(EngineSession, FtpQuitEndsTheSession) {
  ScriptServer server([](ScriptPeer& peer) {
    FtpScript ftp(peer);
    ftp.login();
    peer.waitClosed();
  });
  Rig rig;
  connectByName(*rig.engine, test::ftpTo(server.port()));
  ASSERT_TRUE(rig.out->waitFor("ftp> "));
  ASSERT_FALSE(rig.engine->send("quit"));
  ASSERT_TRUE(rig.out->waitFor("FTP disconnected."));
  EXPECT_EQ(waitForState(*rig.engine, SessionState::ended), SessionState::ended);
}

struct FailedCase {
  const char* name;
  ConnConfig cfg;
  const char* shown;  // the start of the failure message
};

class FailedAttempt : public ::testing::TestWithParam<FailedCase> {};

// Every attempt that attaches nothing ends the session, whatever stopped it.
TEST_P(FailedAttempt, EndsTheSession) {
  Rig rig;
  connectByName(*rig.engine, GetParam().cfg);
  ASSERT_TRUE(waitForTasks(20s));
  EXPECT_EQ(rig.out->text().rfind(std::string("\r\n") + GetParam().shown, 0), 0u)
      << rig.out->text();
  EXPECT_EQ(rig.engine->state(), SessionState::ended);
  EXPECT_EQ(rig.engine->stream(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedAttempt,
    ::testing::Values(FailedCase{"TelnetClosedPort", {"Telnet", "127.0.0.1", 1}, "[Telnet] "},
                      FailedCase{"FtpClosedPort", {"FTP", "127.0.0.1", 1}, "[FTP] "},
                      FailedCase{"SshBadUser", {"SSH", "127.0.0.1", 22, "-oProxy"}, "[SSH] "},
                      FailedCase{"SerialNoPort", {"Console", "", 0}, "[Console] "},
                      FailedCase{"BadHost", {"Telnet", "", 23}, "[Error] "},
                      FailedCase{"UnknownProtocol", {"Gopher", "h", 70}, "[Error] "}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(EngineSession, DisconnectEndsALiveSessionAndLeavesAnIdleOneIdle) {
  Rig rig;
  rig.engine->disconnect();
  EXPECT_EQ(rig.engine->state(), SessionState::idle);
  ASSERT_TRUE(rig.engine->attach(rig.engine->currentGeneration(), std::make_shared<QuietStream>()));
  EXPECT_EQ(rig.engine->state(), SessionState::live);
  rig.engine->disconnect();
  EXPECT_EQ(rig.engine->state(), SessionState::ended);
}

TEST(EngineSession, AnOutdatedReaderCannotEndTheNewSession) {
  Rig rig;
  const std::int64_t old = rig.engine->currentGeneration();
  ASSERT_TRUE(rig.engine->attach(old, std::make_shared<QuietStream>()));
  rig.engine->disconnect();
  const std::int64_t current = rig.engine->currentGeneration();
  ASSERT_TRUE(rig.engine->attach(current, std::make_shared<QuietStream>()));
  rig.engine->ended(old);
  EXPECT_EQ(rig.engine->state(), SessionState::live);
  rig.engine->ended(current);
  EXPECT_EQ(rig.engine->state(), SessionState::ended);
}

// A first attempt still dialling when the second begins: its failure must not
// end the second, which is still connecting.
TEST(EngineSession, AnOutdatedFailedAttemptCannotEndTheNewOne) {
  Gate firstGate, secondGate;
  ScriptServer first([&](ScriptPeer& peer) {
    firstGate.wait();
    peer.send("421 going away\r\n");
    peer.close();
  });
  ScriptServer second([&](ScriptPeer& peer) {
    secondGate.wait();
    FtpScript ftp(peer);
    ftp.login();
    peer.waitClosed(20s);
  });
  Rig rig;
  connectByName(*rig.engine, test::ftpTo(first.port()));
  EXPECT_EQ(rig.engine->state(), SessionState::connecting);
  for (int i = 0; i < 500 && first.accepted() == 0; ++i) std::this_thread::sleep_for(10ms);
  connectByName(*rig.engine, test::ftpTo(second.port()));
  for (int i = 0; i < 500 && second.accepted() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(second.accepted(), 1);

  firstGate.open();
  ASSERT_TRUE(rig.out->waitFor("[FTP] "));
  // Only the second attempt's task is left once the first has finished.
  for (int i = 0; i < 1000 && runningTasks() > 1; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(runningTasks(), 1);
  EXPECT_EQ(rig.engine->state(), SessionState::connecting);

  secondGate.open();
  ASSERT_TRUE(rig.out->waitFor("ftp> "));
  EXPECT_EQ(rig.engine->state(), SessionState::live);
}

}  // namespace
}  // namespace skarvell
