/*
 * Tests which connection requests an engine refuses, and what it does with the stream attached to
 * it. Request tests go through connectByName, wait for the background tasks to finish and then
 * compare the collected output. Stream tests skip the network and hand a FakeStream straight to
 * attach together with a generation number. That number links the two: connect and disconnect
 * raise it, and attach accepts a stream only under the current one.
 */
#include "engine/engine.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <mutex>
#include <vector>

#include "common/cell_size.hpp"
#include "common/task.hpp"
#include "support/collector.hpp"
#include "support/script_server.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;
using test::ScriptPeer;
using test::ScriptServer;
using test::TextCollector;

// A stream that records what happens to it.
class FakeStream : public ByteStream {
public:
  IoResult Read(std::span<char>) override { return {0, Error::endOfStream()}; }
  IoResult Write(std::string_view data) override {
    // Fails once Close has run, so written holds only what arrived while the stream was open.
    if (closed) return {0, Error("write on closed stream")};
    written += data;
    return {data.size(), {}};
  }
  Error Close() override {
    // Counted rather than just flagged, so that a test can tell one close from two.
    ++closes;
    closed = true;
    return {};
  }
  Error Resize(int cols, int rows) override {
    std::lock_guard lock(sizesLock);
    sizes.push_back({cols, rows});
    return {};
  }
  // Returns a copy taken under the lock, so the caller can inspect it while Resize adds more.
  std::vector<CellSize> toldSizes() {
    std::lock_guard lock(sizesLock);
    return sizes;
  }
  std::string written;
  std::atomic<int> closes{0};
  std::atomic<bool> closed{false};

private:
  std::mutex sizesLock;
  std::vector<CellSize> sizes;
};

struct Rig {
  std::shared_ptr<TextCollector> out = std::make_shared<TextCollector>();
  // The callback holds its own reference to the collector, so output arriving late still has
  // somewhere to go.
  std::shared_ptr<Engine> engine =
      Engine::create([c = out](std::string_view t) { (*c)(t); });
  // Disconnects first so that work still in progress can end, then waits, so that no task of one
  // test runs on into the next and upsets its waitForTasks.
  ~Rig() {
    engine->disconnect();
    EXPECT_TRUE(waitForTasks(10s));
  }
};

struct RequestCase {
  const char* name;
  // A Port of -1 is replaced by the test server's port; other values, such as -22, are used as
  // they are.
  ConnConfig cfg;
  const char* message;
};

class RequestChecks : public ::testing::TestWithParam<RequestCase> {};
// Test names and failure reports show the case by its name, not its bytes.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

// Every refused request gets its exact message and nothing is dialled.
TEST_P(RequestChecks, RefusedWithExactMessageAndNothingDialled) {
  std::atomic<int> scripts{0};
  ScriptServer server([&](ScriptPeer&) { ++scripts; });
  RequestCase c = GetParam();
  // Aims the request at a port that really listens, so a request dialled by mistake would show up
  // in accepted().
  if (c.cfg.Port == -1) c.cfg.Port = server.port();
  Rig rig;
  connectByName(*rig.engine, c.cfg);
  ASSERT_TRUE(waitForTasks(10s));
  // Compares the whole output, so a second message or a missing line break fails too.
  EXPECT_EQ(rig.out->text(), std::string("\r\n") + c.message + "\r\n");
  EXPECT_EQ(server.accepted(), 0);
  EXPECT_EQ(rig.engine->stream(), nullptr);
}

const char* const hostMessage = "[Error] Valid hostname and port required.";
const char* const protocolMessage = "[Error] Unsupported protocol.";

// UnknownProtocolEmptyHost is wrong in both ways and expects the host message, which fixes the
// order: host and port are checked before the protocol. HostWithNul passes its length, 11, because
// a plain literal would end at the NUL and become the valid 127.0.0.1.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestChecks,
    ::testing::Values(
        RequestCase{"EmptyHost", {"Telnet", "", -1}, hostMessage},
        RequestCase{"HostWithLineFeed", {"Telnet", "127.0.0.1\n", -1}, hostMessage},
        RequestCase{"HostWithCarriageReturn", {"Telnet", "127.0.0.1\r", -1}, hostMessage},
        RequestCase{"HostWithNul", {"Telnet", std::string("127.0.0.1\0x", 11), -1}, hostMessage},
        RequestCase{"PortZero", {"Telnet", "127.0.0.1", 0}, hostMessage},
        RequestCase{"Port65536", {"Telnet", "127.0.0.1", 65536}, hostMessage},
        RequestCase{"NegativePort", {"SSH", "127.0.0.1", -22}, hostMessage},
        RequestCase{"LowerCaseProtocol", {"telnet", "127.0.0.1", -1}, protocolMessage},
        RequestCase{"UnknownProtocol", {"Gopher", "127.0.0.1", -1}, protocolMessage},
        RequestCase{"UnknownProtocolEmptyHost", {"Gopher", "", 23}, hostMessage}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(EngineChecks, PortsOneAnd65535PassTheCheck) {
  for (std::int64_t port : {1, 65535}) {
    Rig rig;
    // A closed port: the request passes the check and the dial itself fails.
    connectByName(*rig.engine, {"Telnet", "127.0.0.1", port});
    ASSERT_TRUE(waitForTasks(20s));
    // rfind with position 0 can match only at the start, so this is a prefix test. The [Telnet]
    // tag instead of [Error] shows that the request got past the check; the rest of the text
    // depends on the platform.
    EXPECT_EQ(rig.out->text().rfind("\r\n[Telnet] ", 0), 0u) << rig.out->text();
  }
}

// An empty host and port 0 would give a Telnet request the [Error] message; here the answer
// carries the [Console] tag instead.
TEST(EngineChecks, ConsoleRequestIsNotCheckedByTheEngine) {
  Rig rig;
  connectByName(*rig.engine, {"Console", "", 0});
  ASSERT_TRUE(waitForTasks(10s));
  EXPECT_EQ(rig.out->text().rfind("\r\n[Console] ", 0), 0u) << rig.out->text();
}

TEST(EngineSend, ReportsWhatIsAttached) {
  Rig rig;
  EXPECT_EQ(rig.engine->send("x").text(), "not connected");

  auto stream = std::make_shared<FakeStream>();
  const auto gen = rig.engine->currentGeneration();
  ASSERT_TRUE(rig.engine->attach(gen, stream));
  // An Error converts to true when it holds a failure, so EXPECT_FALSE means the send succeeded.
  EXPECT_FALSE(rig.engine->send("ls\r"));
  EXPECT_EQ(stream->written, "ls\r");

  rig.engine->disconnect();
  EXPECT_EQ(stream->closes, 1);
  EXPECT_EQ(rig.engine->send("x").text(), "not connected");
}

TEST(EngineAttach, RefusesAndClosesAStaleResource) {
  Rig rig;
  const auto gen = rig.engine->currentGeneration();
  rig.engine->disconnect();  // the attempt is outdated now
  EXPECT_EQ(rig.engine->currentGeneration(), gen + 1);

  auto stale = std::make_shared<FakeStream>();
  // A refused stream is closed by attach itself, so an attempt that finishes too late need not
  // clean up after the false result.
  EXPECT_FALSE(rig.engine->attach(gen, stale));
  EXPECT_EQ(stale->closes, 1);
  EXPECT_EQ(rig.engine->stream(), nullptr);
  EXPECT_TRUE(rig.engine->active(gen + 1));
  EXPECT_FALSE(rig.engine->active(gen));
}

// A pane resized while its attempt dials (another pane opened beside it)
// finds no stream to tell; the stream attached after it, made with the size
// the attempt started with, is told the latest size.
TEST(EngineResize, AStreamAttachedAfterAResizeIsToldThePanesLatestSize) {
  Rig rig;
  rig.engine->resize(100, 30);
  rig.engine->resize(120, 40);
  auto stream = std::make_shared<FakeStream>();
  ASSERT_TRUE(rig.engine->attach(rig.engine->currentGeneration(), stream));
  // Comparing the whole list shows that 100x30 was dropped: only the last size before the attach
  // is passed on, and only once.
  EXPECT_EQ(stream->toldSizes(), (std::vector<CellSize>{{120, 40}}));
  rig.engine->resize(90, 20);
  EXPECT_EQ(stream->toldSizes().back(), (CellSize{90, 20}));

  // A refused stream is told nothing.
  auto stale = std::make_shared<FakeStream>();
  // One below the current generation is enough to count as outdated, even while another stream is
  // attached.
  EXPECT_FALSE(rig.engine->attach(rig.engine->currentGeneration() - 1, stale));
  EXPECT_TRUE(stale->toldSizes().empty());

  // A new attempt whose pane kept its size keeps the size its stream was
  // made with (the attempt's own settings carry the pane's size).
  rig.engine->connect(ConnConfig{"Telnet", "", 0}, nullptr);  // refused at once: nothing dialled
  ASSERT_TRUE(waitForTasks(10s));
  auto next = std::make_shared<FakeStream>();
  ASSERT_TRUE(rig.engine->attach(rig.engine->currentGeneration(), next));
  // The 90x20 from the earlier resize is not repeated: connect starts afresh, and only a resize
  // made after it would be passed on at attach.
  EXPECT_TRUE(next->toldSizes().empty());
}

TEST(EngineDisconnect, OnIdleEngineOnlyRaisesTheGeneration) {
  Rig rig;
  rig.engine->disconnect();
  rig.engine->disconnect();
  // Counting starts at 0 and each disconnect adds one, even with nothing to close.
  EXPECT_EQ(rig.engine->currentGeneration(), 2);
  EXPECT_EQ(rig.out->text(), "");
}

// Both refusals, one for the protocol and one for the host, produce a message that has nowhere to
// go. There is no Rig here, so the test waits for the tasks itself.
TEST(EngineEmit, WithoutCallbackDropsEverything) {
  auto engine = Engine::create(nullptr);
  engine->emit("dropped");
  connectByName(*engine, {"telnet", "x", 1});
  connectByName(*engine, {"Telnet", "", 1});
  EXPECT_TRUE(waitForTasks(10s));
  EXPECT_EQ(engine->send("x").text(), "not connected");
}

TEST(EngineConnect, RecordsTheLatestSettings) {
  Rig rig;
  connectByName(*rig.engine, {"Gopher", "h", 70, "u"});
  EXPECT_EQ(rig.engine->settings().Protocol, "Gopher");
  EXPECT_EQ(rig.engine->settings().User, "u");
  // A refused request still counts as an attempt: its settings are kept and the generation goes
  // from 0 to 1.
  EXPECT_EQ(rig.engine->currentGeneration(), 1);
}

}  // namespace
}  // namespace skarvell
