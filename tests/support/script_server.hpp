#pragma once
// A scripted TCP server on 127.0.0.1 for the cases a real server will not
// produce: odd replies, stalls, resets. Each accepted connection runs the
// script in a thread of the server; the server joins them when destroyed.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/socket_platform.hpp"

namespace skarvell::test {

class ScriptPeer {
public:
  explicit ScriptPeer(net::SocketHandle s);
  bool send(const std::string& bytes);
  // Reads until the collected bytes end with delim (or hold n bytes), within limit.
  std::string recvUntil(const std::string& delim,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));
  std::string recvExactly(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Whatever arrives within limit (stops early at end of stream).
  std::string recvFor(std::chrono::milliseconds limit);
  // True when the peer closed its side within limit.
  bool waitClosed(std::chrono::milliseconds limit = std::chrono::seconds(10));
  void close();
  net::NativeSocket raw() const { return sock.get(); }

private:
  bool readSome(std::string& into, std::chrono::milliseconds limit);
  net::SocketHandle sock;
  bool eof = false;
};

class ScriptServer {
public:
  using Script = std::function<void(ScriptPeer&)>;
  explicit ScriptServer(Script script, int maxConnections = 1);
  ~ScriptServer();
  ScriptServer(const ScriptServer&) = delete;
  ScriptServer& operator=(const ScriptServer&) = delete;

  int port() const { return portNumber; }
  int accepted() const;

private:
  void acceptLoop(int maxConnections);
  Script scriptSteps;
  net::SocketHandle listener;
  int portNumber = 0;
  mutable std::mutex mu;
  int acceptedCount = 0;
  bool stopping = false;
  std::thread acceptor;
  std::vector<std::thread> workers;
};

}  // namespace skarvell::test
