#pragma once
// Helpers for scripted FTP servers (on top of ScriptServer): reading command
// lines, answering them, and passive data listeners on loopback.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/script_server.hpp"

namespace skarvell::test {

// The commands a scripted server received, readable from the test's thread.
class CommandLog {
public:
  void add(const std::string& c) {
    std::lock_guard lock(mu);
    collected.push_back(c);
  }
  std::vector<std::string> all() const {
    std::lock_guard lock(mu);
    return collected;
  }

private:
  mutable std::mutex mu;
  std::vector<std::string> collected;
};

// A listener on 127.0.0.1 (or another loopback address) for one data connection.
class DataListener {
public:
  explicit DataListener(const char* ip = "127.0.0.1");
  int port() const { return portNumber; }
  // The accepted connection, or null when none came within limit.
  std::unique_ptr<ScriptPeer> accept(std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
  net::SocketHandle listener;
  int portNumber = 0;
};

// The control side of a scripted FTP session.
class FtpScript {
public:
  FtpScript(ScriptPeer& peer, CommandLog* log = nullptr) : peerStream(peer), logText(log) {}

  // The next command line without its CR LF; empty at end of stream or time-out.
  std::string next(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Sends text followed by CR LF.
  void say(const std::string& text) { peerStream.send(text + "\r\n"); }
  // Sends bytes as they are.
  void raw(const std::string& bytes) { peerStream.send(bytes); }

  // The greeting and an anonymous login as most servers answer it: USER,
  // PASS and TYPE I each read and accepted.
  void login();
  // Answers an EPSV with a fresh listener's port and accepts the data connection.
  std::unique_ptr<ScriptPeer> epsvData();
  // Reads commands until EOF, answering each with reply; for the tail of a script.
  void answerAll(const std::string& reply = "200 OK");

  ScriptPeer& peer() { return peerStream; }

private:
  ScriptPeer& peerStream;
  CommandLog* logText;
};

// Ends a connection with a reset instead of an orderly close.
void resetConnection(ScriptPeer& peer);

// A reply of code with the given number of lines between its first line
// ("code-first") and its closing line ("code end"), CR LF after each.
std::string multiLineReply(int code, int innerLines);

// The bytes a slow data connection has moved so far, readable from the test's thread.
struct DataCount {
  std::atomic<std::int64_t> bytes{0};
  std::atomic<bool> ended{false};  // the client closed, or a bound was reached
};

// A slow or endless RETR or LIST: sends chunk bytes of filler, pausing after
// each, until the client closes the data connection, total bytes are sent
// or limit passes.
void trickleSend(ScriptPeer& data, DataCount& count, std::int64_t total, std::size_t chunk,
                 std::chrono::milliseconds pause, std::chrono::milliseconds limit);
// A slow STOR: reads at most chunk bytes, pausing after each, until the
// client closes the data connection or limit passes.
void trickleReceive(ScriptPeer& data, DataCount& count, std::size_t chunk,
                    std::chrono::milliseconds pause, std::chrono::milliseconds limit);

}  // namespace skarvell::test
