#pragma once
// Test rig for serial consoles under Wine: a real serial line made of a socat
// pseudo-terminal pair, one end mapped to a COM port of the Wine prefix, the
// other end driven by the test; and the stand-in for the mode command.
#include <chrono>
#include <string>
#include <vector>

#include "support/host_process.hpp"

namespace skarvell::test {

class SerialLine {
public:
  // Starts socat and maps its device end to the first free COM port from 100
  // on (a symlink in the prefix's dosdevices folder). `farDevice`, when
  // given, is a Perl program that plays the device on the far end (its
  // arguments: the far end's path, and the file farReceived() reads); else
  // the far end only records what comes out of the line.
  explicit SerialLine(const std::string& farDevice = {});
  ~SerialLine();
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  bool ok() const { return succeeded; }
  const std::string& why() const { return reason; }
  const std::string& port() const { return portNumber; }  // for example COM123

  // The far end: bytes written into the line and bytes that came out of it.
  bool farSend(const std::string& bytes);
  std::string farReceived() const;
  bool waitFarReceived(const std::string& expected,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Ends socat: the line drops under the port.
  void dropLine();
  // The line speed of the device end, as stty reports it.
  std::string deviceSpeed() const;

private:
  std::string dir;
  std::string mapping;  // host path of the dosdevices symlink
  std::string portNumber;
  HostDaemon socat;
  HostDaemon farReader;
  bool succeeded = false;
  std::string reason;
};

// The stand-in for the mode command, copied as mode.com into a folder of its
// own, with a log of its runs.
class ModeStandIn {
public:
  ModeStandIn();
  ~ModeStandIn();
  ModeStandIn(const ModeStandIn&) = delete;
  ModeStandIn& operator=(const ModeStandIn&) = delete;

  bool ok() const { return succeeded; }
  std::string folder() const;  // as this process opens it
  std::string logPath() const;

  struct Run {
    std::string program;  // full path of the mode.com that ran
    std::vector<std::string> args;
  };
  std::vector<Run> runs() const;

private:
  std::string dir;
  bool succeeded = false;
};

// A fresh empty host folder, removed at the end of the scope.
class ScopedHostDir {
public:
  explicit ScopedHostDir(const std::string& tag) : dir(makeHostTempDir(tag)) {}
  ~ScopedHostDir() { runHostShell("rm -rf '" + dir + "'"); }
  ScopedHostDir(const ScopedHostDir&) = delete;
  ScopedHostDir& operator=(const ScopedHostDir&) = delete;
  std::string local() const { return localPath(dir); }

private:
  std::string dir;
};

// Sets an environment variable for a scope (empty value: removed).
class ScopedEnv {
public:
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string nameText;
  std::string old;
  bool had = false;
};

// Copies a file; paths as this process opens them.
bool copyLocalFile(const std::string& from, const std::string& to);

}  // namespace skarvell::test
