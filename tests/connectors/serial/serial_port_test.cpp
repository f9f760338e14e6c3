// The serial console under Wine: the mode command's run (through a stand-in
// of our own), the device open, and a real serial line made of a socat
// pseudo-terminal pair mapped to a COM port.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "common/error.hpp"
#include "common/task.hpp"
#include "engine/engine.hpp"
#include "serial_line.hpp"
#include "support/collector.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;
using test::ModeStandIn;
using test::ScopedEnv;
using test::SerialLine;
using test::TextCollector;

struct Pane {
  explicit Pane(EngineOptions options = {})
      : out(std::make_shared<TextCollector>()),
        engine(Engine::create([c = out](std::string_view t) { (*c)(t); }, std::move(options))) {}
  ~Pane() {
    engine->disconnect();
    EXPECT_TRUE(waitForTasks(20s));
  }
  void connect(const std::string& host, std::int64_t baud) {
    connectByName(*engine, {"Console", host, baud});
  }
  std::shared_ptr<TextCollector> out;
  std::shared_ptr<Engine> engine;
};

std::string framedLine(const std::string& s) { return "\r\n" + s + "\r\n"; }

// The platform's text for opening a device path that is not there, as this
// process sees it.
std::string openErrorOf(const std::string& path) {
  const std::wstring wide(path.begin(), path.end());
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
  const DWORD code = GetLastError();
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return "(" + path + " exists)";
  }
  return "open " + path + ": " + platformErrorText(static_cast<int>(code));
}

std::vector<std::string> fiveArgs(const std::string& port, const std::string& baud) {
  return {port, "BAUD=" + baud, "PARITY=N", "DATA=8", "STOP=1"};
}

class SerialStandIn : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(mode.ok()) << "could not copy the mode stand-in"; }
  ModeStandIn mode;
  ScopedEnv pathEnv{"PATH", mode.folder()};
  ScopedEnv logEnv{"MODE_STANDIN_LOG", mode.logPath()};
};

// Each accepted request runs the mode command once with the five arguments
// in order, then opens \\.\ + the port name; none of these ports exists, so
// the open fails with the platform's own text.
TEST_F(SerialStandIn, ModeRunsOnceWithFiveArgumentsThenThePortIsOpened) {
  ScopedEnv noPort("MODE_STANDIN_NO_PORT", "1");
  struct Case {
    std::string host;
    std::int64_t baud;
    std::string port, rate;
  };
  const Case cases[] = {{"com7", 9600, "COM7", "9600"},
                        {" com3 ", 0, "COM3", "9600"},
                        {"\tCom12\r\n", -1, "COM12", "9600"},
                        {"COM999", 921600, "COM999", "921600"},
                        {"cOm4", 110, "COM4", "110"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    ModeStandIn fresh;
    ASSERT_TRUE(fresh.ok());
    ScopedEnv path("PATH", fresh.folder());
    ScopedEnv log("MODE_STANDIN_LOG", fresh.logPath());
    Pane pane;
    pane.connect(c.host, c.baud);
    ASSERT_TRUE(waitForTasks(20s));
    const auto runs = fresh.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, fresh.folder() + "\\mode.com");
    EXPECT_EQ(runs[0].args, fiveArgs(c.port, c.rate));
    EXPECT_EQ(pane.out->text(), framedLine("[Console] " + openErrorOf("\\\\.\\" + c.port)));
  }
}

TEST_F(SerialStandIn, RejectingModeShowsItsOutputAndExitStatus) {
  Pane pane;
  pane.connect("COM250", 19200);
  ASSERT_TRUE(waitForTasks(20s));
  EXPECT_EQ(pane.out->text(),
            framedLine("[Console] serial configuration failed: Illegal device name - COM250\r\n"
                       "cannot open \\\\.\\COM250: error 2 (exit status 1)"));
  ASSERT_EQ(mode.runs().size(), 1u);
}

TEST_F(SerialStandIn, MissingModeCommandIsAConfigurationFailure) {
  const test::ScopedHostDir empty("no-mode");
  ScopedEnv path("PATH", empty.local());
  Pane pane;
  pane.connect("COM3", 9600);
  ASSERT_TRUE(waitForTasks(20s));
  EXPECT_EQ(pane.out->text(),
            framedLine("[Console] serial configuration failed:  (mode.com was not found in any "
                       "absolute folder of PATH)"));
}

// A mode.com in the folder the program was started from is never run, not
// even when PATH holds relative entries that name that folder.
TEST_F(SerialStandIn, ModeInTheCurrentFolderNeverRuns) {
  ModeStandIn planted;
  ASSERT_TRUE(planted.ok());
  ScopedEnv plantedLog("MODE_STANDIN_LOG", planted.logPath());
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  const std::string plantedFolder = planted.folder();
  const std::wstring here(plantedFolder.begin(), plantedFolder.end());
  ASSERT_TRUE(SetCurrentDirectoryW(here.c_str()));
  const test::ScopedHostDir empty("no-mode");
  {
    ScopedEnv path("PATH", ".;;.\\;\"\";relative;" + empty.local());
    Pane pane;
    pane.connect("COM3", 9600);
    ASSERT_TRUE(waitForTasks(20s));
    EXPECT_NE(pane.out->text().find("[Console] serial configuration failed:  ("), std::string::npos)
        << pane.out->text();
  }
  {
    // With the stand-in's own folder on PATH, that one runs.
    ScopedEnv path("PATH", ".;" + mode.folder());
    ScopedEnv noPort("MODE_STANDIN_NO_PORT", "1");
    ScopedEnv log("MODE_STANDIN_LOG", mode.logPath());
    Pane pane;
    pane.connect("COM3", 9600);
    ASSERT_TRUE(waitForTasks(20s));
    ASSERT_EQ(mode.runs().size(), 1u);
    EXPECT_EQ(mode.runs()[0].program, mode.folder() + "\\mode.com");
  }
  SetCurrentDirectoryW(previous);
  EXPECT_TRUE(planted.runs().empty());
}

// The mode command is the system folder's; PATH is searched only when the
// system folder has none (as under Wine), and a PATH folder placed ahead of
// the system folder cannot put another one in its place.
TEST_F(SerialStandIn, ModeComesFromTheSystemFolderFirst) {
  ModeStandIn system;
  ASSERT_TRUE(system.ok());
  ScopedEnv noPort("MODE_STANDIN_NO_PORT", "1");
  const test::ScopedHostDir empty("no-mode");
  struct Case {
    std::string systemFolder;
    std::string runs;  // the folder whose mode.com runs
  };
  for (const Case& c : {Case{system.folder(), system.folder()}, Case{empty.local(), mode.folder()}}) {
    SCOPED_TRACE(c.systemFolder);
    ModeStandIn log;  // one log for whichever copy runs
    ASSERT_TRUE(log.ok());
    ScopedEnv logTo("MODE_STANDIN_LOG", log.logPath());
    EngineOptions options;
    options.systemFolder = c.systemFolder;
    Pane pane(options);
    pane.connect("COM3", 9600);
    ASSERT_TRUE(waitForTasks(20s));
    ASSERT_EQ(log.runs().size(), 1u) << pane.out->text();
    EXPECT_EQ(log.runs()[0].program, c.runs + "\\mode.com");
  }
}

// The process id that the hanging stand-in prints.
DWORD hangingPid(const std::string& text) {
  const std::size_t at = text.find(", process ");
  return at == std::string::npos ? 0 : std::strtoul(text.c_str() + at + 10, nullptr, 10);
}

bool processGone(DWORD pid) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return true;
  const bool gone = WaitForSingleObject(h, 5000) == WAIT_OBJECT_0;
  CloseHandle(h);
  return gone;
}

// A mode command that never ends is stopped at the time limit with a
// message saying so, and does not live on.
TEST_F(SerialStandIn, HangingModeIsStoppedAtTheTimeLimit) {
  ScopedEnv hang("MODE_STANDIN_HANG", "1");
  EngineOptions options;
  options.modeLimit = 700ms;
  Pane pane(options);
  pane.connect("COM3", 9600);
  ASSERT_TRUE(waitForTasks(10s)) << "the connection task still waits for mode.com";
  const std::string text = pane.out->text();
  const DWORD pid = hangingPid(text);
  EXPECT_EQ(text, framedLine("[Console] serial configuration failed: configuring COM3, process " +
                             std::to_string(pid) + " (mode.com did not end within 700 ms)"));
  EXPECT_TRUE(processGone(pid));
  EXPECT_FALSE(pane.engine->stream());
}

// Disconnect (and Close Tab, which disconnects the pane's engine) ends the
// wait for a hanging mode command at once, without a message.
TEST_F(SerialStandIn, DisconnectEndsTheWaitForModeAtOnce) {
  ScopedEnv hang("MODE_STANDIN_HANG", "1");
  Pane pane;  // the full time limit
  pane.connect("COM3", 9600);
  for (int i = 0; i < 200 && mode.runs().empty(); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(mode.runs().size(), 1u);
  pane.engine->disconnect();
  EXPECT_TRUE(waitForTasks(3s)) << "the connection task still waits for mode.com";
  EXPECT_EQ(pane.out->text(), "");
  EXPECT_FALSE(pane.engine->stream());
}

// Names with path characters, device names other than COMn and rates out of
// range are refused before the mode command runs or any device is opened.
TEST_F(SerialStandIn, BadInputNeverReachesModeOrTheDevice) {
  struct Case {
    std::string host;
    std::int64_t baud;
    std::string error;
  };
  const std::string name = "enter a port like COM3 or COM12";
  const Case cases[] = {
      {"", 9600, name},
      {"   ", 9600, name},
      {"COM0", 9600, name},
      {"COM01", 9600, name},
      {"COM1000", 9600, name},
      {"LPT1", 9600, name},
      {"CON", 9600, name},
      {"NUL", 9600, name},
      {"COM3\\..\\x", 9600, name},
      {"\\\\.\\COM3", 9600, name},
      {"COM3:", 9600, name},
      {"COM3 x", 9600, name},
      {"COM 3", 9600, name},
      {std::string("COM3\0x", 6), 9600, name},
      {"COM\xc2\xb9", 9600, name},  // COM with a superscript one
      {"C:\\Windows\\COM3", 9600, name},
      {"COM3", 109, "invalid baud rate 109"},
      {"COM3", 921601, "invalid baud rate 921601"},
      {"COM3", 1LL << 40, "invalid baud rate 1099511627776"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + " " + std::to_string(c.baud));
    Pane pane;
    pane.connect(c.host, c.baud);
    ASSERT_TRUE(waitForTasks(20s));
    EXPECT_EQ(pane.out->text(), framedLine("[Console] " + c.error));
  }
  EXPECT_TRUE(mode.runs().empty());
}

class SerialLineTest : public SerialStandIn {
protected:
  void SetUp() override {
    SerialStandIn::SetUp();
    ASSERT_TRUE(line.ok()) << line.why();
  }
  std::string connected(const std::string& host, int baud) const {
    return framedLine("[Console] Connected to " + host + " at " + std::to_string(baud) +
                      " baud (8N1).");
  }
  SerialLine line;
};

TEST_F(SerialLineTest, BytesCrossTheLineUnchangedBothWays) {
  Pane pane;
  const std::string host = " " + line.port() + " ";  // named as the request gave it
  pane.connect(host, 19200);
  ASSERT_TRUE(pane.out->waitFor(connected(host, 19200))) << pane.out->text();
  // The stand-in set the line, and the port kept the setting.
  EXPECT_EQ(line.deviceSpeed(), "19200");
  ASSERT_EQ(mode.runs().size(), 1u);

  // A single byte shows at once, not when a read buffer fills.
  ASSERT_TRUE(line.farSend("X"));
  ASSERT_TRUE(pane.out->waitFor("X", 5s)) << pane.out->text();

  std::string every;
  for (int i = 0; i < 256; ++i) every.push_back(static_cast<char>(i));
  ASSERT_TRUE(line.farSend(every));
  ASSERT_TRUE(pane.out->waitFor(every)) << pane.out->text().size();
  EXPECT_EQ(pane.out->text(), connected(host, 19200) + "X" + every);

  // Typed text reaches the line while the reader waits for data.
  ASSERT_FALSE(pane.engine->send("typed\r\n"));
  ASSERT_FALSE(pane.engine->send(every));
  ASSERT_TRUE(line.waitFarReceived("typed\r\n" + every)) << line.farReceived().size();
}

TEST_F(SerialLineTest, DroppedLineEndsTheSessionWithClosed) {
  Pane pane;
  pane.connect(line.port(), 0);
  ASSERT_TRUE(pane.out->waitFor(connected(line.port(), 9600))) << pane.out->text();
  EXPECT_EQ(line.deviceSpeed(), "9600");
  ASSERT_TRUE(line.farSend("last words"));
  ASSERT_TRUE(pane.out->waitFor("last words"));
  line.dropLine();
  ASSERT_TRUE(pane.out->waitFor(framedLine("[Console] Closed."))) << pane.out->text();
  EXPECT_EQ(pane.out->text(),
            connected(line.port(), 9600) + "last words" + framedLine("[Console] Closed."));
  // The dead port stays attached until the next disconnect; writing fails.
  EXPECT_TRUE(pane.engine->send("x"));
}

TEST_F(SerialLineTest, UserDisconnectEndsTheReaderSilentlyAndFreesThePort) {
  Pane pane;
  pane.connect(line.port(), 115200);
  ASSERT_TRUE(pane.out->waitFor(connected(line.port(), 115200))) << pane.out->text();
  pane.engine->disconnect();
  ASSERT_TRUE(waitForTasks(5s));  // the reader, blocked in its read, has ended
  EXPECT_EQ(pane.out->text(), connected(line.port(), 115200));
  EXPECT_EQ(pane.engine->send("x").text(), "not connected");

  // The port was released: it opens again at once.
  pane.connect(line.port(), 115200);
  ASSERT_TRUE(pane.out->waitFor(connected(line.port(), 115200) + connected(line.port(), 115200)))
      << pane.out->text();
  ASSERT_TRUE(line.farSend("again"));
  ASSERT_TRUE(pane.out->waitFor("again")) << pane.out->text();
}

}  // namespace
}  // namespace skarvell
