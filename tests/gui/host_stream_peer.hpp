#pragma once
// A peer on the Linux host (outside Wine, as a device is outside the
// machine) that sends one stream to the program and hangs up: socat on
// 127.0.0.1 runs a small shell script for every connection it takes.
//
// The first connection says so (ready), waits on a FIFO for the go, writes
// the time (ns since the epoch) to `start`, runs the sender (a shell command
// whose output is the stream), writes `end` once the sender is done (the
// stream handed to the connection) and hangs up. A later connection (the
// program reconnecting) stays open until the peer is destroyed. Every
// connection writes what it receives to received_<n> (n counted from 1).
//
// The script's input and output are two pipes (socat's `pipes`): the reader
// of the input (given it as fd 3: a shell gives a background job /dev/null
// as its input) keeps only that one open, so the output's end, when the
// sender is done, is the connection's end; socat closes the connection
// 50 ms after that (its default half a second would count in every figure
// of when the program saw the end). Everything is bounded by
// `timeout`, so nothing outlives a run that ended early. The peer runs at the
// lowest priority and socat moves 128 KiB at a time, so that it takes what
// the program leaves of the machine's cores rather than an equal share.
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "support/host_process.hpp"
#include "support/loopback.hpp"

namespace skarvell::gui {

class HostStreamPeer {
public:
  using Clock = std::chrono::steady_clock;

  HostStreamPeer() {
    if (!test::hostHasProgram("socat") || !test::hostHasProgram("timeout")) {
      problem = "socat or timeout is missing on the host";
      return;
    }
    folder = test::makeHostTempDir("stream-peer");
    if (folder.empty() || !test::runHostShell("mkfifo " + folder + "/go " + folder + "/done"))
      problem = "no folder or FIFOs for the peer";
  }
  ~HostStreamPeer() {
    if (folder.empty()) return;
    // Ends every script still waiting (for the go or for the end).
    if (!went) release("go");
    release("done");
    daemon.stop();
    test::runHostShell("rm -rf '" + folder + "'");
  }
  HostStreamPeer(const HostStreamPeer&) = delete;
  HostStreamPeer& operator=(const HostStreamPeer&) = delete;

  // A host path in the peer's folder, for the sender's files.
  std::string path(const std::string& name) const { return folder + "/" + name; }

  // Listens; `sender` is run (by sh, in the peer's folder) for the first
  // connection once go() is called. False (and why()) when it cannot.
  bool listen(const std::string& sender) {
    if (!problem.empty()) return false;
    const std::string d = "'" + folder + "'";
    const std::string script = "cd " + d + "\n"
                               "n=1; while ! mkdir conn_$n 2>/dev/null; do n=$((n+1)); done\n"
                               "exec 3<&0; cat <&3 > received_$n &\n"
                               "if [ $n = 1 ]; then\n"
                               "  echo > ready; read x < go; date +%s%N > start\n"
                               "  { " + sender + "\n} && date +%s%N > end\n"
                               "else\n"
                               "  read x < done\n"
                               "fi\n";
    if (!test::writeHostFile(path("peer"), script)) {
      problem = "the peer's script could not be written";
      return false;
    }
    listening = test::freeLoopbackPort();
    if (!daemon.start("nice -n 19 socat -t 0.05 -b 131072 TCP-LISTEN:" + std::to_string(listening) +
                      ",bind=127.0.0.1,reuseaddr,fork 'EXEC:timeout 600 sh " + folder + "/peer,pipes'")) {
      problem = "socat could not be started";
      return false;
    }
    // Listening, as the kernel shows it (a probe connection would count).
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", listening);
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (test::runHostShell("grep -q ':" + std::string(hex) + " 00000000:0000 0A' /proc/net/tcp")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    problem = "the peer did not listen";
    return false;
  }

  const std::string& why() const { return problem; }
  int port() const { return listening; }
  bool connected() const { return !test::readHostFile(path("ready")).empty(); }
  // Whether the n-th connection was taken (n from 1).
  bool taken(int n) const { return test::runHostShell("test -d '" + path("conn_" + std::to_string(n)) + "'"); }
  std::string received(int n) const { return test::readHostFile(path("received_" + std::to_string(n))); }

  // The first connection's sender starts. The FIFO is opened and closed
  // until the script took the go (it may not have opened it yet); bounded.
  bool go() {
    went = true;
    for (int attempt = 0; attempt < 100; ++attempt) {
      release("go");
      if (started()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // When the sender began / was done, on this process's steady clock.
  std::optional<Clock::time_point> started() const { return stamp("start"); }
  std::optional<Clock::time_point> finished() const { return stamp("end"); }

private:
  void release(const std::string& fifo) const {
    test::runHostShell("exec 3<>'" + path(fifo) + "'; exec 3>&-", std::chrono::seconds(5));
  }

  std::optional<Clock::time_point> stamp(const char* name) const {
    return test::readHostStamp(path(name));
  }

  std::string folder;
  std::string problem;
  int listening = 0;
  test::HostDaemon daemon;
  bool went = false;
};

}  // namespace skarvell::gui
