#pragma once
// Flooding peers for the GUI benchmarks that run on the Linux host, outside
// Wine, as a real device's would run outside the machine: one socat listener
// on 127.0.0.1 per text, each sending its text once to the one connection it
// takes, all at the same go. A peer inside the benchmark's own Wine process
// made every one of its sends a request to the Wine server, which the
// program's window waits on for its own calls too; the figures then
// measured the benchmark as much as the program.
//
// Each peer is a small shell script behind socat: once connected it says so
// (ready_<i>) and waits on a FIFO for the go, writes the time (ns since the epoch) to start_<i>, sends its text with
// cat, writes end_<i> once cat is done (the text handed to the connection),
// then waits on a second FIFO until the benchmark is done. `timeout` bounds
// every script, so nothing outlives a benchmark that ended early.
//
// A real device costs the user's machine nothing; these peers share its two
// cores with the program. They run at the lowest priority (nice 19) and
// socat moves 128 KiB at a time instead of 8 KiB, so that they take what the
// program leaves rather than an equal share: at an equal priority ten socat
// relays took a quarter of the machine during a ten-pane flood, and the
// program's window thread, ready to run, waited up to 80 ms for a core.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/host_process.hpp"
#include "support/loopback.hpp"

namespace skarvell::bench {

class HostFloodPeers {
public:
  using Clock = std::chrono::steady_clock;

  explicit HostFloodPeers(const std::vector<std::string>& texts) {
    if (!test::hostHasProgram("socat") || !test::hostHasProgram("timeout")) {
      problem = "socat or timeout is missing on the host";
      return;
    }
    folder = test::makeHostTempDir("flood-peers");
    if (folder.empty() || !test::runHostShell("mkfifo " + folder + "/go " + folder + "/done")) {
      problem = "no folder or FIFOs for the peers";
      return;
    }
    std::string listeners;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string n = std::to_string(i), file = folder + "/";
      const std::string script = "echo > " + file + "ready_" + n + "\n"
                                 "read x < " + file + "go\n"
                                 "date +%s%N > " + file + "start_" + n + "\n"
                                 "cat " + file + "text_" + n + " && date +%s%N > " + file + "end_" + n + "\n"
                                 "read x < " + file + "done\n";
      if (!test::writeHostFile(file + "text_" + n, texts[i]) || !test::writeHostFile(file + "peer_" + n, script)) {
        problem = "the peers' files could not be written";
        return;
      }
      ports.push_back(test::freeLoopbackPort());
      listeners += "nice -n 19 socat -b 131072 TCP-LISTEN:" + std::to_string(ports.back()) + ",bind=127.0.0.1,reuseaddr 'EXEC:timeout 300 sh " +
                   file + "peer_" + n + "' & ";
    }
    if (!daemon.start(listeners + "wait")) {
      problem = "socat could not be started";
      return;
    }
    // Listening, as the kernel shows it (a probe connection would be the one
    // connection a listener takes).
    std::string check;
    for (int port : ports) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", port);
      check += "grep -q ':" + std::string(hex) + " 00000000:0000 0A' /proc/net/tcp && ";
    }
    bool listening = false;
    for (int attempt = 0; attempt < 100 && !listening; ++attempt) {
      listening = test::runHostShell(check + "true");
      if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!listening) problem = "the peers did not listen";
  }

  ~HostFloodPeers() {
    if (!folder.empty()) {
      // Lets every waiting script end (also one still waiting for the go:
      // its text then goes to a connection nobody reads, or to none).
      if (!went) test::runHostShell("exec 3<>" + folder + "/go; exec 3>&-", std::chrono::seconds(5));
      test::runHostShell("exec 3<>" + folder + "/done; exec 3>&-", std::chrono::seconds(5));
      daemon.stop();
      test::runHostShell("rm -rf '" + folder + "'");
    }
  }
  HostFloodPeers(const HostFloodPeers&) = delete;
  HostFloodPeers& operator=(const HostFloodPeers&) = delete;

  bool ready() const { return problem.empty(); }
  const std::string& why() const { return problem; }
  int port(std::size_t i) const { return ports.at(i); }

  // Every connected peer starts sending. Opening and closing the FIFO for
  // writing ends every reader's wait at once; a peer that had not yet
  // opened it would wait for the next opening, so it is opened again until
  // every peer started (bounded).
  bool go() {
    went = true;
    for (int attempt = 0; attempt < 100; ++attempt) {
      test::runHostShell("exec 3<>" + folder + "/go; exec 3>&-", std::chrono::seconds(5));
      bool all = true;
      for (std::size_t i = 0; i < ports.size() && all; ++i) all = started(i).has_value();
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Whether peer i took its connection and waits for the go.
  bool connected(std::size_t i) const { return !test::readHostFile(folder + "/ready_" + std::to_string(i)).empty(); }

  // When peer i began sending / had handed its whole text to its connection,
  // on this process's steady clock; nothing yet, nothing.
  std::optional<Clock::time_point> started(std::size_t i) const { return stamp("start_", i); }
  std::optional<Clock::time_point> finished(std::size_t i) const { return stamp("end_", i); }

private:
  std::optional<Clock::time_point> stamp(const char* name, std::size_t i) const {
    return test::readHostStamp(folder + "/" + name + std::to_string(i));
  }

  std::string folder;
  std::string problem;
  std::vector<int> ports;
  test::HostDaemon daemon;
  bool went = false;
};

}  // namespace skarvell::bench
