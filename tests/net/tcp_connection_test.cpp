/*
 * Exercises address joining and splitting as plain string functions, then a TCP connection over
 * loopback against a scripted peer. The connection tests start a server whose lambda plays the
 * remote end, dial its port, and check the error kind or text that Read, Write, Close or dial
 * gives back. Timing checks leave slack on both sides of a limit, so a busy machine does not fail
 * them.
 */
#include "net/tcp_connection.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "net/address.hpp"
#include "support/loopback.hpp"
#include "support/script_server.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;
using test::ScriptPeer;
using test::ScriptServer;

TEST(Address, JoinBracketsAnyHostWithAColon) {
  EXPECT_EQ(joinHostPort("::1", 23), "[::1]:23");
  EXPECT_EQ(joinHostPort("10.0.0.5", 23), "10.0.0.5:23");
  // Brackets depend only on a colon in the host, so a host already in brackets gets a second pair,
  // a form that splitHostPort refuses in the next test.
  EXPECT_EQ(joinHostPort("[::1]", 23), "[[::1]]:23");
  EXPECT_EQ(joinHostPort("10.0.0.5:2323", 23), "[10.0.0.5:2323]:23");
  EXPECT_EQ(joinHostPort("ftp.example.org", 2121), "ftp.example.org:2121");
}

TEST(Address, SplitUndoesJoinForUsableHosts) {
  auto v4 = splitHostPort("10.0.0.5:23");
  ASSERT_FALSE(v4.err);
  EXPECT_EQ(v4.value.host, "10.0.0.5");
  EXPECT_EQ(v4.value.port, "23");
  auto v6 = splitHostPort("[::1]:21");
  ASSERT_FALSE(v6.err);
  EXPECT_EQ(v6.value.host, "::1");
  for (const char* bad : {"[[::1]]:23", "noport", "[::1]", "a:b:c", "[::1]x:1"})
    EXPECT_TRUE(splitHostPort(bad).err) << bad;
  // A host that is not an address at all splits, and fails at resolution.
  auto odd = splitHostPort("[10.0.0.5:2323]:23");
  ASSERT_FALSE(odd.err);
  EXPECT_EQ(odd.value.host, "10.0.0.5:2323");
}

// EXPECT does not stop the test, so a failed dial still returns its value; callers need
// ASSERT_TRUE on the pointer before using it.
std::shared_ptr<TcpConnection> dialOrFail(int port) {
  auto r = TcpConnection::dial("127.0.0.1:" + std::to_string(port), 5s);
  EXPECT_FALSE(r.err) << r.err.text();
  return r.value;
}

TEST(TcpConnection, ReadDeadlineFires) {
  ScriptServer server([](ScriptPeer& peer) { peer.waitClosed(5s); });
  auto conn = dialOrFail(server.port());
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->remoteIp(), "127.0.0.1");
  EXPECT_EQ(conn->remoteAddress(), "127.0.0.1:" + std::to_string(server.port()));
  conn->setReadDeadline(TcpConnection::Clock::now() + 200ms);
  char buf[16];
  const auto start = std::chrono::steady_clock::now();
  IoResult r = conn->Read(buf);
  EXPECT_TRUE(r.err.isTimeout()) << r.err.text();
  // The clock starts just after the 200 ms deadline is set, so the measured wait can come out
  // slightly under 200 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  // The connection stays usable after a time-out.
  conn->setReadDeadline({});
  EXPECT_FALSE(conn->Write("x").err);
  conn->Close();
}

TEST(TcpConnection, CloseFromAnotherThreadWakesABlockedReader) {
  ScriptServer server([](ScriptPeer& peer) { peer.waitClosed(10s); });
  auto conn = dialOrFail(server.port());
  ASSERT_TRUE(conn);
  // The future from std::async joins its thread when destroyed, and it is declared after conn, so
  // the captured reference outlives the reader even if an ASSERT returns early.
  auto reader = std::async(std::launch::async, [&] {
    char buf[16];
    return conn->Read(buf);
  });
  // Gives the reader time to block in Read; closing sooner could test a read on an already closed
  // connection instead.
  std::this_thread::sleep_for(200ms);
  const auto start = std::chrono::steady_clock::now();
  conn->Close();
  ASSERT_EQ(reader.wait_for(2s), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  const IoResult r = reader.get();
  EXPECT_EQ(r.err.kind(), ErrorKind::closed);
  EXPECT_EQ(r.err.text(), "use of closed network connection");
  EXPECT_EQ(conn->Write("late").err.kind(), ErrorKind::closed);
  EXPECT_FALSE(conn->Close());  // twice is harmless
}

TEST(TcpConnection, EndOfStreamIsReported) {
  ScriptServer server([](ScriptPeer& peer) {
    peer.send("abc");
    peer.close();
  });
  auto conn = dialOrFail(server.port());
  ASSERT_TRUE(conn);
  std::string got;
  char buf[8];
  IoResult r;
  // TCP may deliver the three bytes in pieces, so reads accumulate until an error; ten rounds
  // bound the loop.
  for (int i = 0; i < 10; ++i) {
    r = conn->Read(buf);
    got.append(buf, r.count);
    if (r.err) break;
  }
  EXPECT_EQ(got, "abc");
  EXPECT_TRUE(r.err.isEof());
}

// Several writers at once: every write reaches the wire whole.
TEST(TcpConnection, ConcurrentWritesAreNeverInterleaved) {
  constexpr int writers = 4, writes = 300, block = 1000;
  std::promise<std::string> received;
  ScriptServer server([&](ScriptPeer& peer) {
    received.set_value(peer.recvExactly(std::size_t{writers} * writes * block, 30s));
  });
  auto conn = dialOrFail(server.port());
  ASSERT_TRUE(conn);
  std::vector<std::thread> threads;
  for (int t = 0; t < writers; ++t)
    threads.emplace_back([&, t] {
      const std::string data(block, static_cast<char>('a' + t));
      for (int i = 0; i < writes; ++i) ASSERT_FALSE(conn->Write(data).err);
    });
  for (auto& t : threads) t.join();
  const std::string all = received.get_future().get();
  ASSERT_EQ(all.size(), std::size_t{writers} * writes * block);
  // A block starting at 1000 must hold one letter up to 1999, so the first different byte is at
  // 2000 or later. Neighbouring blocks may share a letter, and npos, the largest size_t, passes
  // for the last run.
  for (std::size_t i = 0; i < all.size(); i += block)
    ASSERT_GE(all.find_first_not_of(all[i], i), i + block) << "interleaved write at " << i;
  conn->Close();
}

TEST(TcpConnection, WriteDeadlineFiresWhenThePeerStopsReading) {
  std::promise<void> release;
  auto released = release.get_future().share();
  ScriptServer server([released](ScriptPeer&) { released.wait_for(20s); });
  auto conn = dialOrFail(server.port());
  ASSERT_TRUE(conn);
  // The deadline is one point in time, set once, so the writes below share its 500 ms.
  conn->setWriteDeadline(TcpConnection::Clock::now() + 500ms);
  const std::string big(1 << 20, 'x');
  IoResult r;
  // Socket buffers can absorb the first writes, so up to 64 MiB is offered until one fails.
  for (int i = 0; i < 64 && !r.err; ++i) r = conn->Write(big);
  EXPECT_TRUE(r.err.isTimeout()) << r.err.text();
  release.set_value();
  conn->Close();
}

TEST(TcpConnection, DialLimitCoversAHangingConnect) {
  test::BlackHole hole;
  ASSERT_TRUE(hole.ready());
  const auto start = std::chrono::steady_clock::now();
  auto r = TcpConnection::dial("127.0.0.1:" + std::to_string(hole.port()), 300ms);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r.err);
  EXPECT_TRUE(r.err.isTimeout()) << r.err.text();
  EXPECT_EQ(r.err.text(), "dial tcp 127.0.0.1:" + std::to_string(hole.port()) + ": i/o timeout");
  // The lower bound shows that dial waited for its limit and was not refused at once.
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 2s);
}

TEST(TcpConnection, UnresolvableNameFailsWithADialError) {
  auto r = TcpConnection::dial("no-such-host.invalid:23", 5s);
  ASSERT_TRUE(r.err);
  // Searching backwards from position 0 can match only at the start, so this is a prefix check
  // that leaves the resolver's own wording open.
  EXPECT_EQ(r.err.text().rfind("dial tcp no-such-host.invalid:23: ", 0), 0u) << r.err.text();
}

}  // namespace
}  // namespace skarvell
