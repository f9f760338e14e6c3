/*
 * Dialling turns the address into endpoints and tries them in order until one connects, all
 * against a single deadline. The socket never blocks: Read and Write try the system call first and
 * wait only when it would block, then go round again, checking the closed flag and their deadline.
 * Close sets that flag before it shuts the socket down, so an operation it interrupts reports a
 * closed connection and not a socket error.
 */
#include "net/tcp_connection.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/detached_thread.hpp"
#include "common/reader_turn.hpp"
#include "net/address.hpp"
#include "net/socket_platform.hpp"

namespace skarvell {

using namespace std::chrono_literals;
using net::SocketHandle;
using net::WaitResult;

namespace {

constexpr auto writeSlice = 50ms;  // a blocked writer rechecks the closed flag this often

Error closedError() { return Error("use of closed network connection", ErrorKind::closed); }
Error timeoutError() { return Error("i/o timeout", ErrorKind::timeout); }

struct Endpoint {
  sockaddr_storage addr{};
  socklen_t len = 0;
  int family = 0;
};

// Name resolution runs in a thread of its own so that the dial's time limit
// covers it; a look-up that outlives the limit finishes in the background.
struct Lookup {
  // Guards the fields below, which the look-up thread fills in and resolve reads once done is set.
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::vector<Endpoint> endpoints;
  std::string error;
};

Result<std::vector<Endpoint>> resolve(const std::string& host, const std::string& port,
                                      TcpConnection::Clock::time_point deadline) {
  // Shared with the thread, so that a look-up finishing after resolve has timed out still has
  // somewhere to put its result.
  auto lookup = std::make_shared<Lookup>();
  runDetached([lookup, host, port] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    // Without AI_PASSIVE, a null host resolves to the loopback address, so an empty host means
    // this machine.
    const int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &list);
    std::vector<Endpoint> found;
    std::string error;
    if (rc != 0) {
      error = net::lookupErrorText(rc);
    } else {
      for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
        Endpoint e;
        // Copied out because freeaddrinfo releases the list's addresses before the endpoints are
        // used.
        std::memcpy(&e.addr, ai->ai_addr, ai->ai_addrlen);
        e.len = static_cast<socklen_t>(ai->ai_addrlen);
        e.family = ai->ai_family;
        found.push_back(e);
      }
      freeaddrinfo(list);
      if (found.empty()) error = "no suitable address found";
    }
    std::lock_guard lock(lookup->mu);
    lookup->endpoints = std::move(found);
    lookup->error = std::move(error);
    lookup->done = true;
    lookup->cv.notify_all();
  });

  std::unique_lock lock(lookup->mu);
  // The predicate covers a look-up that finished before this wait began, as well as spurious
  // wake-ups.
  if (!lookup->cv.wait_until(lock, deadline, [&] { return lookup->done; }))
    return {{}, timeoutError()};
  if (!lookup->error.empty()) return {{}, Error("lookup " + host + ": " + lookup->error)};
  return {std::move(lookup->endpoints), {}};
}

std::chrono::milliseconds remaining(TcpConnection::Clock::time_point deadline) {
  const auto left = deadline - TcpConnection::Clock::now();
  // Rounded up so that 0 means the deadline has passed: 300 microseconds left gives 1 ms, where
  // truncation would report a timeout early. A past deadline gives 0, not a negative wait.
  return std::max(0ms, std::chrono::ceil<std::chrono::milliseconds>(left));
}

// One connection attempt to one endpoint, within the deadline.
Result<SocketHandle> connectOne(const Endpoint& ep, TcpConnection::Clock::time_point deadline) {
  // The handle closes the socket on each failing return below; success moves it out to the caller.
  SocketHandle s(::socket(ep.family, SOCK_STREAM, IPPROTO_TCP));
  if (!s.valid()) return {{}, Error(platformErrorText(net::lastSocketError()))};
  if (!net::setNonBlocking(s.get())) return {{}, Error(platformErrorText(net::lastSocketError()))};
  if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&ep.addr), ep.len) == 0)
    return {std::move(s), {}};
  const int err = net::lastSocketError();
  if (!net::isInProgress(err)) return {{}, Error(platformErrorText(err))};
  for (;;) {
    const auto left = remaining(deadline);
    if (left.count() == 0) return {{}, timeoutError()};
    // Waits at most one second at a time: with 2.5 s left the waits are 1 s, 1 s and about 0.5 s,
    // and the deadline is worked out afresh between them.
    const WaitResult w = net::waitSocket(s.get(), true, std::min<std::chrono::milliseconds>(left, 1s));
    if (w == WaitResult::timeout) continue;
    if (w == WaitResult::failed) return {{}, Error(platformErrorText(net::lastSocketError()))};
    int soErr = 0;
    socklen_t len = sizeof soErr;
    // A socket also becomes ready when its connect fails; SO_ERROR tells the two apart, 0 meaning
    // connected.
    getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soErr), &len);
    if (soErr != 0) return {{}, Error(platformErrorText(soErr))};
    return {std::move(s), {}};
  }
}

// Deadlines are kept as raw clock counts so that they fit an atomic; callers test for 0, meaning
// none, before converting.
TcpConnection::Clock::time_point fromRep(TcpConnection::Clock::rep r) {
  return TcpConnection::Clock::time_point(TcpConnection::Clock::duration(r));
}

}  // namespace

// Members are destroyed in reverse order, so the waiter goes before the socket is closed.
struct TcpConnection::Impl {
  SocketHandle sock;
  net::ReadWaiter waiter;  // a blocked Read, woken by Close
};

Result<std::shared_ptr<TcpConnection>> TcpConnection::dial(std::string_view address,
                                                           std::chrono::milliseconds limit) {
  net::ensureSocketsReady();
  // Fixed once, so each stage gets what the earlier ones left: with a 10 s limit and a 4 s
  // look-up, all endpoints together have 6 s.
  const auto deadline = Clock::now() + limit;
  const std::string prefix = "dial tcp " + std::string(address) + ": ";
  auto split = splitHostPort(address);
  if (split.err) return {nullptr, Error(prefix + split.err.text())};
  auto resolved = resolve(split.value.host, split.value.port, deadline);
  if (resolved.err) return {nullptr, Error(prefix + resolved.err.text(), resolved.err.kind())};

  // Holds the latest failure. It is set whenever the loop runs out, as resolve reports an empty
  // list as an error.
  Error last;
  for (const Endpoint& ep : resolved.value) {
    auto attempt = connectOne(ep, deadline);
    if (attempt.err) {
      last = attempt.err;
      // The endpoints share the deadline, so once it is spent the rest have no time either.
      if (last.isTimeout()) break;
      continue;
    }
    auto impl = std::make_unique<Impl>();
    impl->sock = std::move(attempt.value);
    int one = 1;
    // Turns off Nagle's algorithm, so small writes need not wait for earlier data to be
    // acknowledged.
    setsockopt(impl->sock.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
               sizeof one);
    // Must come before the first Read: on Windows the waiter is signalled only for a watched
    // socket.
    impl->waiter.watch(impl->sock.get());
    std::shared_ptr<TcpConnection> conn(new TcpConnection(std::move(impl)));
    const auto [ip, port] = net::addressText(reinterpret_cast<const sockaddr*>(&ep.addr));
    conn->remoteIpText = ip;
    conn->remotePort = port;
    return {conn, {}};
  }
  return {nullptr, Error(prefix + last.text(), last.kind())};
}

TcpConnection::TcpConnection(std::unique_ptr<Impl> impl) : implementation(std::move(impl)) {}

TcpConnection::~TcpConnection() = default;

std::string TcpConnection::remoteAddress() const { return joinHostPort(remoteIpText, remotePort); }

void TcpConnection::setDeadline(Clock::time_point t) {
  setReadDeadline(t);
  setWriteDeadline(t);
}
void TcpConnection::setReadDeadline(Clock::time_point t) {
  readDeadline.store(t.time_since_epoch().count());
}
void TcpConnection::setWriteDeadline(Clock::time_point t) {
  writeDeadline.store(t.time_since_epoch().count());
}

IoResult TcpConnection::Read(std::span<char> buf) {
  // A recv of no bytes may return 0, which would be taken for the end of the stream below.
  if (buf.empty()) return {};
  const net::NativeSocket s = implementation->sock.get();
  for (;;) {
    if (isClosed.load()) return {0, closedError()};
    // Capped at 1 GiB so that the size fits an int; a larger buffer is simply filled in part.
    const int chunk = static_cast<int>(std::min<std::size_t>(buf.size(), 1 << 30));
    // Sockets are read one reader at a time (common/reader_turn.hpp). The read
    // never waits here: the socket does not block, and waiting for data
    // happens below, outside the turn.
    int err = 0;  // taken inside the turn: leaving it may touch the thread's last error
    const auto n = [&] {
      const ReaderTurn turn;
      const auto got = ::recv(s, buf.data(), chunk, 0);
      if (got < 0) err = net::lastSocketError();
      return got;
    }();
    if (n > 0) return {static_cast<std::size_t>(n), {}};
    // Our own shutdown ends the stream just as the peer's does; the flag tells which it was.
    if (n == 0) return {0, isClosed.load() ? closedError() : Error::endOfStream()};
    if (!net::isWouldBlock(err)) {
      if (isClosed.load()) return {0, closedError()};
      return {0, Error("read tcp " + remoteAddress() + ": " + platformErrorText(err))};
    }
    const auto rep = readDeadline.load();
    auto wait = std::chrono::milliseconds(-1);  // none
    if (rep != 0) {
      wait = remaining(fromRep(rep));
      // Checked only after recv found nothing, so data already here is returned even past the
      // deadline.
      if (wait.count() == 0) return {0, timeoutError()};
    }
    if (!implementation->waiter.wait(s, wait)) return {0, closedError()};
  }
}

IoResult TcpConnection::Write(std::string_view data) {
  // Held through the waits too, so no other write can slip in between two partial sends.
  std::lock_guard lock(writeMu);
  const net::NativeSocket s = implementation->sock.get();
  std::size_t sent = 0;
  while (sent < data.size()) {
    if (isClosed.load()) return {sent, closedError()};
    const int chunk = static_cast<int>(std::min<std::size_t>(data.size() - sent, 1 << 30));
    const auto n = ::send(s, data.data() + sent, chunk, net::sendFlags);
    if (n > 0) {
      // send may take only part: if 4096 of 10000 bytes go, the next pass starts at offset 4096.
      // Error returns carry this count as well.
      sent += static_cast<std::size_t>(n);
      continue;
    }
    const int err = net::lastSocketError();
    if (n < 0 && !net::isWouldBlock(err)) {
      if (isClosed.load()) return {sent, closedError()};
      return {sent, Error("write tcp " + remoteAddress() + ": " + platformErrorText(err))};
    }
    const auto rep = writeDeadline.load();
    auto wait = std::chrono::milliseconds(writeSlice);
    if (rep != 0) {
      const auto left = remaining(fromRep(rep));
      if (left.count() == 0) return {sent, timeoutError()};
      // With 20 ms left the wait is 20 ms, otherwise the full 50 ms slice.
      wait = std::min<std::chrono::milliseconds>(wait, left);
    }
    net::waitSocket(s, true, wait);
  }
  return {sent, {}};
}

Error TcpConnection::Close() {
  // Only the first call shuts down; later or concurrent ones return success at once.
  if (isClosed.exchange(true)) return {};
  // The socket itself is released with the object, once no task can still be
  // inside a read or a write on it; shutting it down here ends those at once.
  implementation->waiter.shutdownAndWake(implementation->sock.get());
  return {};
}

}  // namespace skarvell
