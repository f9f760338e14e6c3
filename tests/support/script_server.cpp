/*
 * Listens on a loopback port chosen by the system and plays a script to each client it accepts.
 * One thread accepts, up to maxConnections, and hands each socket to a worker thread that runs the
 * script on a ScriptPeer. The peer's reads wait on the socket against a deadline and return what
 * they have when time runs out, while eof remembers an end of stream or a failed read.
 */
#include "support/script_server.hpp"

#include <algorithm>
#include <memory>

namespace skarvell::test {

using namespace std::chrono_literals;

ScriptPeer::ScriptPeer(net::SocketHandle s) : sock(std::move(s)) {}

bool ScriptPeer::send(const std::string& bytes) {
  std::size_t done = 0;
  // send may take only part of the bytes, so the loop resumes at done.
  while (done < bytes.size()) {
#ifdef MSG_NOSIGNAL
    const int flags = MSG_NOSIGNAL;  // a peer that has gone is a failed send, not a signal
#else
    const int flags = 0;
#endif
    const auto n = ::send(sock.get(), bytes.data() + done, static_cast<int>(bytes.size() - done), flags);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ScriptPeer::readSome(std::string& into, std::chrono::milliseconds limit) {
  if (eof) return false;
  if (net::waitSocket(sock.get(), false, limit) != net::WaitResult::ready) return false;
  char buf[4096];
  const auto n = ::recv(sock.get(), buf, sizeof buf, 0);
  if (n <= 0) {
    eof = true;
    return false;
  }
  into.append(buf, static_cast<std::size_t>(n));
  return true;
}

std::string ScriptPeer::recvUntil(const std::string& delim, std::chrono::milliseconds limit) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The size test comes first so the subtraction can't wrap. An empty delim matches at once and
  // reads nothing.
  while (got.size() < delim.size() || got.compare(got.size() - delim.size(), delim.size(), delim) != 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // Read byte-wise so nothing after the delimiter is consumed.
    if (net::waitSocket(sock.get(), false, left) != net::WaitResult::ready) break;
    char c;
    const auto n = ::recv(sock.get(), &c, 1, 0);
    if (n <= 0) {
      eof = true;
      break;
    }
    got.push_back(c);
  }
  return got;
}

std::string ScriptPeer::recvExactly(std::size_t n, std::chrono::milliseconds limit) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (got.size() < n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    char buf[4096];
    if (net::waitSocket(sock.get(), false, left) != net::WaitResult::ready) break;
    // Asks for no more than is still missing, so later bytes stay in the socket: for n = 5000, at
    // most 4096 and then the rest.
    const auto r = ::recv(sock.get(), buf, static_cast<int>(std::min(sizeof buf, n - got.size())), 0);
    if (r <= 0) {
      eof = true;
      break;
    }
    got.append(buf, static_cast<std::size_t>(r));
  }
  return got;
}

std::string ScriptPeer::recvFor(std::chrono::milliseconds limit) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !readSome(got, left)) break;
  }
  return got;
}

bool ScriptPeer::waitClosed(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string sink;
  // Bytes that still arrive are read and dropped, as the end of stream shows only after them. A
  // failed recv counts as closed too.
  while (!eof) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    readSome(sink, left);
  }
  return true;
}

void ScriptPeer::close() { sock.reset(); }

ScriptServer::ScriptServer(Script script, int maxConnections) : scriptSteps(std::move(script)) {
  net::ensureSocketsReady();
  listener = net::SocketHandle(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(0x7f000001);
  ::bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(listener.get(), SOMAXCONN);
  socklen_t len = sizeof a;
  getsockname(listener.get(), reinterpret_cast<sockaddr*>(&a), &len);
  portNumber = ntohs(a.sin_port);
  // Started last, as the thread uses the listener.
  acceptor = std::thread([this, maxConnections] { acceptLoop(maxConnections); });
}

void ScriptServer::acceptLoop(int maxConnections) {
  for (int i = 0; i < maxConnections; ++i) {
    // Poll so that the destructor can stop a server nobody connected to.
    for (;;) {
      {
        // Held only for the check: keeping it during the wait would block accepted() and the
        // destructor.
        std::lock_guard lock(mu);
        if (stopping) return;
      }
      if (net::waitSocket(listener.get(), false, 50ms) == net::WaitResult::ready) break;
    }
    net::SocketHandle s(::accept(listener.get(), nullptr, nullptr));
    if (!s.valid()) return;
    std::lock_guard lock(mu);
    // Counted before the worker starts, so a script that asks accepted() finds itself included.
    ++acceptedCount;
    workers.emplace_back([this, peer = std::make_shared<ScriptPeer>(std::move(s))] { scriptSteps(*peer); });
  }
}

int ScriptServer::accepted() const {
  std::lock_guard lock(mu);
  return acceptedCount;
}

ScriptServer::~ScriptServer() {
  {
    std::lock_guard lock(mu);
    stopping = true;
  }
  // The acceptor is joined first because it alone adds to workers; mu must be free by then, as the
  // loop takes it. A script that is still running holds up the destructor until it returns.
  acceptor.join();
  for (auto& w : workers) w.join();
}

}  // namespace skarvell::test
