// SSH sessions against the OpenSSH client's stand-in: the engine's connector,
// the pseudo-console session and its clean-up.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "common/task.hpp"
#include "common/text.hpp"
#include "common/wide_text_win.hpp"
#include "connectors/pseudo_console_api.hpp"
#include "connectors/ssh_command_line.hpp"
#include "connectors/win_pty.hpp"
#include "engine/engine.hpp"
#include "standin_client.hpp"
#include "support/collector.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;
using test::endsWithin;
using test::numberAfter;
using test::processEnded;
using test::ScopedEnv;
using test::StandinWindows;
using test::TextCollector;

const std::string opening = "\r\n[SSH] Secure session opening (interactive login in this pane).\r\n";
const std::string ended = "[SSH] Session ended.";
const std::string badUser = "\r\n[SSH] Enter a valid username.\r\n";

EngineOptions withWindowsFolder(std::string folder) {
  EngineOptions options;
  options.windowsFolder = std::move(folder);
  return options;
}

// windowsFolder: where the engine looks for the client (empty: the system's
// Windows folder).
struct Pane {
  explicit Pane(std::string windowsFolder = "")
      : out(std::make_shared<TextCollector>()),
        engine(Engine::create([c = out](std::string_view t) { (*c)(t); },
                              withWindowsFolder(std::move(windowsFolder)))) {}
  ~Pane() {
    engine->disconnect();
    EXPECT_TRUE(waitForTasks(20s));
  }
  std::shared_ptr<TextCollector> out;
  std::shared_ptr<Engine> engine;
};

ConnConfig sshTo(std::string host, std::string user, int cols = 200, int rows = 40) {
  return {"SSH", std::move(host), 2222, std::move(user), "", cols, rows};
}

class SSHConnector : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(windows.ok()) << "stand-in not installed";
    test::startWineDesktop();
  }
  StandinWindows windows;
};

// With the Windows folder C:\Windows the client is
// C:\Windows\System32\OpenSSH\ssh.exe and receives exactly the documented
// command line. The stand-in is placed there only under Wine, whose Windows
// folder belongs to the test prefix.
TEST(SSHConnectorExample, ClientReceivesTheExactCommandLine) {
  if (!test::underWine()) GTEST_SKIP() << "would replace a real OpenSSH client";
  test::SystemClientStandin client(L"C:\\Windows\\System32\\OpenSSH\\ssh.exe");
  ASSERT_TRUE(client.ok());
  {
    Pane pane("C:\\Windows");
    connectByName(*pane.engine, {"SSH", "10.1.2.3", 2222, "admin", "", 300, 40});
    ASSERT_TRUE(pane.out->waitFor(
        "CMDLINE[C:\\Windows\\System32\\OpenSSH\\ssh.exe -tt -o ConnectTimeout=15 "
        "-o ServerAliveInterval=30 -p 2222 admin@10.1.2.3]"))
        << pane.out->text();
    ASSERT_TRUE(pane.out->waitFor("SIZE="));
    const std::string text = pane.out->text();
    EXPECT_EQ(text.rfind(opening, 0), 0u) << "the opening message comes first: " << text;
    const char* args[] = {"ARGC=9",         "ARG1[-tt]", "ARG2[-o]",
                          "ARG3[ConnectTimeout=15]", "ARG4[-o]",  "ARG5[ServerAliveInterval=30]",
                          "ARG6[-p]",       "ARG7[2222]", "ARG8[admin@10.1.2.3]"};
    for (const char* arg : args) EXPECT_NE(text.find(arg), std::string::npos) << arg;
  }
}

TEST_F(SSHConnector, HostWithBlanksAndQuotesReachesTheClientAsOneArgument) {
  Pane pane(windows.windir());
  connectByName(*pane.engine, sshTo(R"(h "x" -oProxyCommand=calc)", "admin", 300));
  ASSERT_TRUE(pane.out->waitFor("SIZE=")) << pane.out->text();
  const std::string text = pane.out->text();
  EXPECT_NE(text.find("ARGC=9"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(ARG8[admin@h "x" -oProxyCommand=calc])"), std::string::npos) << text;
  // The client's folder holds a blank; the path is one quoted argument.
  EXPECT_NE(text.find("CMDLINE[\"" + windows.client() + "\" -tt "), std::string::npos) << text;
}

TEST_F(SSHConnector, ConsoleStartsAtTheInitialSize) {
  struct Case {
    int cols, rows;
    const char* seen;
  };
  for (const Case& c : {Case{15, 3, "SIZE=100x28"}, Case{400, 150, "SIZE=400x150"}}) {
    Pane pane(windows.windir());
    connectByName(*pane.engine, sshTo("10.1.2.3", "root", c.cols, c.rows));
    EXPECT_TRUE(pane.out->waitFor(c.seen)) << c.cols << "x" << c.rows << ": " << pane.out->text();
  }
}

// The password travels through send to the client, which reads it with echo
// off: it is accepted and appears nowhere in the pane's text.
TEST_F(SSHConnector, PasswordTypedInThePaneIsAcceptedWithoutEcho) {
  Pane pane(windows.windir());
  connectByName(*pane.engine, sshTo("10.1.2.3", "root"));
  ASSERT_TRUE(pane.out->waitFor("password:")) << pane.out->text();
  ASSERT_FALSE(pane.engine->send("opensesame\r"));
  ASSERT_TRUE(pane.out->waitFor("PASSWORD-OK")) << pane.out->text();
  ASSERT_FALSE(pane.engine->send("hello there\r"));
  ASSERT_TRUE(pane.out->waitFor("ECHO[hello there]")) << pane.out->text();
  EXPECT_EQ(pane.out->text().find("opensesame"), std::string::npos) << pane.out->text();

  // The client ends by itself: the pane says the session ended, once, after
  // the client's last output, and the session stays attached until Disconnect.
  const unsigned long pid = numberAfter(pane.out->text(), "PID");
  ASSERT_NE(pid, 0u);
  ASSERT_FALSE(pane.engine->send("exit 0\r"));
  ASSERT_TRUE(pane.out->waitFor("BYE")) << pane.out->text();
  EXPECT_TRUE(processEnded(pid, 10s));
  ASSERT_TRUE(pane.out->waitFor(framed(ended))) << pane.out->text();
  EXPECT_NE(pane.engine->stream(), nullptr);
  pane.engine->disconnect();
  EXPECT_TRUE(waitForTasks(10s));
  const std::string text = pane.out->text();
  EXPECT_GT(text.find(ended), text.find("BYE")) << text;
  EXPECT_EQ(text.find(ended), text.rfind(ended)) << text;
}

// Disconnect ends the client at once, also while it floods the pane, and
// while it waits for input; the reader ends without a message.
TEST_F(SSHConnector, DisconnectEndsTheClientQuietly) {
  for (const bool flooding : {true, false}) {
    const unsigned long before = test::openHandles();
    Pane pane(windows.windir());
    connectByName(*pane.engine, sshTo("10.1.2.3", "root"));
    ASSERT_TRUE(pane.out->waitFor("password:")) << pane.out->text();
    const unsigned long pid = numberAfter(pane.out->text(), "PID");
    ASSERT_NE(pid, 0u);
    if (flooding) {
      ASSERT_FALSE(pane.engine->send("opensesame\r"));
      ASSERT_TRUE(pane.out->waitFor("PASSWORD-OK")) << pane.out->text();
      ASSERT_FALSE(pane.engine->send("spew\r"));
      ASSERT_TRUE(pane.out->waitFor("SPEW 200")) << pane.out->text().substr(0, 2000);
    }
    EXPECT_TRUE(endsWithin(10s, [engine = pane.engine] { engine->disconnect(); }))
        << "disconnect hangs (flooding " << flooding << ")";
    EXPECT_TRUE(processEnded(pid, 10s)) << "flooding " << flooding;
    EXPECT_TRUE(waitForTasks(10s)) << "the reader still runs (flooding " << flooding << ")";
    EXPECT_EQ(pane.out->text().find(ended), std::string::npos);
    EXPECT_EQ(pane.engine->send("x").text(), "not connected");
    EXPECT_EQ(test::openHandles(), before) << "flooding " << flooding;
  }
}

// A client that ends at once, as one that cannot reach its host does: its
// output shows, the reader ends without a message, and the session stays
// attached until the user disconnects.
TEST_F(SSHConnector, ClientThatEndsAtOnceEndsTheSessionOnce) {
  ScopedEnv exit(L"SKARVELL_STANDIN_EXIT", "255");
  Pane pane(windows.windir());
  connectByName(*pane.engine, sshTo("10.1.2.3", "root"));
  ASSERT_TRUE(pane.out->waitFor("BYE")) << pane.out->text();
  EXPECT_TRUE(waitForTasks(10s)) << "the reader still waits";
  EXPECT_NE(pane.engine->stream(), nullptr);
  const std::string text = pane.out->text();
  EXPECT_NE(text.find(framed(ended)), std::string::npos) << text;
  EXPECT_EQ(text.find(ended), text.rfind(ended)) << text;
}

TEST_F(SSHConnector, InvalidUserNamesNeverStartTheClient) {
  const std::string mark = windows.file("started");
  ScopedEnv marker(L"SKARVELL_STANDIN_MARK", mark);
  for (const char* user : {"john doe", "a;b", "", "-oProxyCommand=x"}) {
    Pane pane(windows.windir());
    connectByName(*pane.engine, sshTo("10.1.2.3", user));
    ASSERT_TRUE(waitForTasks(10s));
    EXPECT_EQ(pane.out->text(), badUser) << user;
    EXPECT_EQ(pane.engine->stream(), nullptr);
    EXPECT_FALSE(test::fileExists(mark)) << user;
  }
  Pane pane(windows.windir());  // the marker does show a start
  connectByName(*pane.engine, sshTo("10.1.2.3", "root"));
  ASSERT_TRUE(pane.out->waitFor("password:")) << pane.out->text();
  EXPECT_TRUE(test::fileExists(mark));
}

TEST(SSHConnectorNoClient, ReportsTheMissingClient) {
  StandinWindows empty(false);
  ASSERT_TRUE(empty.ok());
  Pane pane(empty.windir());
  connectByName(*pane.engine, sshTo("10.1.2.3", "root"));
  ASSERT_TRUE(waitForTasks(10s));
  EXPECT_EQ(pane.out->text(),
            "\r\n[SSH] Windows OpenSSH Client is unavailable. Ask IT to enable the Windows "
            "OpenSSH Client feature.\r\n");
  EXPECT_EQ(pane.engine->stream(), nullptr);
}

// The client is the system's own, whatever WINDIR says: unset, empty, or
// naming another folder that holds a client. A client planted where an empty
// or unset WINDIR used to lead, System32\OpenSSH\ssh.exe under the current
// folder, never runs.
TEST(SSHConnectorSystemFolder, ClientComesFromTheWindowsFolderWhateverWindirSays) {
  if (!test::underWine()) GTEST_SKIP() << "would replace a real OpenSSH client";
  test::startWineDesktop();
  StandinWindows planted;
  ASSERT_TRUE(planted.ok());
  const std::wstring system = test::systemClientPath();
  ASSERT_FALSE(system.empty());
  test::SystemClientStandin client(system);
  ASSERT_TRUE(client.ok());
  wchar_t previous[MAX_PATH + 1];
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH + 1, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(widenText(planted.windir()).c_str()));
  struct Back {
    const wchar_t* folder;
    ~Back() { SetCurrentDirectoryW(folder); }
  } back{previous};

  const std::string expected = "CMDLINE[" + narrowText(system) + " -tt ";
  for (const char* how : {"unset", "empty", "elsewhere"}) {
    SCOPED_TRACE(how);
    ScopedEnv windir(L"WINDIR", std::string(how) == "elsewhere" ? planted.windir() : "");
    if (std::string(how) == "unset") SetEnvironmentVariableW(L"WINDIR", nullptr);
    Pane pane;
    connectByName(*pane.engine, sshTo("10.1.2.3", "root"));
    ASSERT_TRUE(pane.out->waitFor("SIZE=")) << pane.out->text();
    EXPECT_NE(pane.out->text().find(expected), std::string::npos) << pane.out->text();
  }
}

// A pseudo-console table that forwards creation and closing to the system
// and counts the calls; resizing is recorded and answered here (Wine has no
// resizing of its own).
struct CountingConsole {
  static inline std::atomic<int> creates{0}, resizes{0}, closes{0};
  static inline std::atomic<int> lastCols{0}, lastRows{0};
  static inline std::atomic<HRESULT> createResult{S_OK}, resizeResult{S_OK};

  static HRESULT WINAPI create(COORD size, HANDLE in, HANDLE out, DWORD flags, HPCON* pc) {
    ++creates;
    if (createResult != S_OK) return createResult;
    return systemPseudoConsole().create(size, in, out, flags, pc);
  }
  static HRESULT WINAPI resize(HPCON, COORD size) {
    ++resizes;
    lastCols = size.X;
    lastRows = size.Y;
    return resizeResult;
  }
  static void WINAPI close(HPCON pc) {
    ++closes;
    systemPseudoConsole().close(pc);
  }
  static PseudoConsoleApi table() {
    creates = resizes = closes = 0;
    lastCols = lastRows = 0;
    createResult = resizeResult = S_OK;
    PseudoConsoleApi api;
    api.create = &create;
    api.resize = &resize;
    api.close = &close;
    return api;
  }
};

// A pseudo console whose output pipe stays open after the program in it has
// ended, until the console is closed, as on Windows. (Wine's console host
// closes the pipe as soon as the program ends.) Creation and closing go to
// the system; a copy of the console's output end is kept here until closing.
struct KeptOpenConsole {
  static inline std::mutex mu;
  static inline std::map<HPCON, HANDLE> kept;
  static inline std::atomic<int> closes{0};

  static HRESULT WINAPI create(COORD size, HANDLE in, HANDLE out, DWORD flags, HPCON* pc) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), out, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
      return E_FAIL;
    const HRESULT hr = systemPseudoConsole().create(size, in, out, flags, pc);
    if (hr != S_OK) {
      CloseHandle(copy);
      return hr;
    }
    std::lock_guard lock(mu);
    kept[*pc] = copy;
    return hr;
  }
  static HRESULT WINAPI resize(HPCON, COORD) { return S_OK; }
  static void WINAPI close(HPCON pc) {
    ++closes;
    systemPseudoConsole().close(pc);
    std::lock_guard lock(mu);
    if (auto it = kept.find(pc); it != kept.end()) {
      CloseHandle(it->second);
      kept.erase(it);
    }
  }
  static PseudoConsoleApi table() {
    closes = 0;
    PseudoConsoleApi api;
    api.create = &create;
    api.resize = &resize;
    api.close = &close;
    return api;
  }
};

class PseudoConsoleSession : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(windows.ok()) << "stand-in not installed";
    ASSERT_TRUE(systemPseudoConsole().complete()) << "the system has no pseudo console";
  }
  Result<std::shared_ptr<winPTY>> open(int cols, int rows, const PseudoConsoleApi& api) {
    return openWinPTY(windows.client(), sshArguments("root", "10.1.2.3", 22), cols, rows, api);
  }
  struct Reading {
    std::string text;
    Error err;  // the read error that ended it, if any
  };
  // Reads the session's output until it holds needle (an empty needle: until
  // a read fails). A read that waits longer than limit is ended by closing
  // the session.
  static Reading readFor(const std::shared_ptr<winPTY>& session, const std::string& needle,
                         std::chrono::milliseconds limit) {
    std::promise<void> finished;
    std::thread watchdog([session, limit, ended = finished.get_future()] {
      if (ended.wait_for(limit) == std::future_status::timeout) session->Close();
    });
    Reading reading;
    char buf[4096];
    for (int i = 0; i < 2000; ++i) {
      if (!needle.empty() && reading.text.find(needle) != std::string::npos) break;
      const IoResult r = session->Read(buf);
      reading.text.append(buf, r.count);
      if (r.err) {
        reading.err = r.err;
        break;
      }
    }
    finished.set_value();
    watchdog.join();
    return reading;
  }
  static std::string readUntil(const std::shared_ptr<winPTY>& session, const std::string& needle) {
    return readFor(session, needle, 20s).text;
  }
  StandinWindows windows;
};

TEST_F(PseudoConsoleSession, ResizeClampsAndCallsOncePerSize) {
  const PseudoConsoleApi api = CountingConsole::table();
  auto opened = open(400, 150, api);
  ASSERT_FALSE(opened.err) << opened.err.text();
  winPTY& pty = *opened.value;
  EXPECT_EQ(pty.size(), (CellSize{400, 150}));

  EXPECT_FALSE(pty.Resize(400, 150));  // clamped to 300 x 100: one call
  EXPECT_EQ(CountingConsole::resizes, 1);
  EXPECT_EQ(CountingConsole::lastCols, 300);
  EXPECT_EQ(CountingConsole::lastRows, 100);
  EXPECT_FALSE(pty.Resize(400, 150));
  EXPECT_EQ(CountingConsole::resizes, 1);

  EXPECT_FALSE(pty.Resize(80, 24));
  EXPECT_FALSE(pty.Resize(80, 24));
  EXPECT_EQ(CountingConsole::resizes, 2);
  EXPECT_FALSE(pty.Resize(10, 2));
  EXPECT_EQ(CountingConsole::resizes, 3);
  EXPECT_EQ(pty.size(), (CellSize{20, 5}));

  // A failed resize keeps the old size, so the same size is tried again.
  CountingConsole::resizeResult = E_FAIL;
  const Error failed = pty.Resize(90, 30);
  EXPECT_EQ(failed.text().rfind("ConPTY resize: ", 0), 0u) << failed.text();
  EXPECT_EQ(pty.size(), (CellSize{20, 5}));
  CountingConsole::resizeResult = S_OK;
  EXPECT_FALSE(pty.Resize(90, 30));
  EXPECT_EQ(CountingConsole::resizes, 5);
  EXPECT_EQ(pty.size(), (CellSize{90, 30}));

  // The engine passes a pane's size to its attached session.
  auto engine = Engine::create(nullptr);
  ASSERT_TRUE(engine->attach(engine->currentGeneration(), opened.value));
  engine->resize(120, 40);
  EXPECT_EQ(CountingConsole::resizes, 6);
  EXPECT_EQ(pty.size(), (CellSize{120, 40}));

  engine->disconnect();  // closes the session: resizing does nothing after it
  EXPECT_FALSE(pty.Resize(100, 50));
  EXPECT_EQ(CountingConsole::resizes, 6);
}

TEST_F(PseudoConsoleSession, CloseTwiceAndTheNamedPipeEnds) {
  const PseudoConsoleApi api = CountingConsole::table();
  auto opened = open(80, 24, api);
  ASSERT_FALSE(opened.err) << opened.err.text();
  winPTY& pty = *opened.value;
  const unsigned long pid = numberAfter(readUntil(opened.value, "SIZE="), "PID");
  ASSERT_NE(pid, 0u);
  EXPECT_FALSE(pty.Close());
  EXPECT_FALSE(pty.Close());
  EXPECT_EQ(CountingConsole::closes, 1);
  EXPECT_TRUE(processEnded(pid, 10s));
  char buf[16];
  EXPECT_EQ(pty.Read(buf).err.text(), "read skarvell-ssh-output: file already closed");
  EXPECT_EQ(pty.Write("x").err.text(), "write skarvell-ssh-input: file already closed");
}

// A client that ends, at once or after a session, closes its console: the
// output it wrote last arrives, then the output pipe ends, although the
// console would keep it open. Closing the session afterwards closes nothing
// twice and leaves no handle.
TEST_F(PseudoConsoleSession, EndedClientClosesTheConsoleAndEndsTheOutput) {
  for (const bool atOnce : {true, false}) {
    SCOPED_TRACE(atOnce ? "exits at once" : "exits after a login");
    const unsigned long before = test::openHandles();
    ScopedEnv exit(L"SKARVELL_STANDIN_EXIT", atOnce ? "7" : "");
    const PseudoConsoleApi api = KeptOpenConsole::table();
    auto opened = open(80, 24, api);
    ASSERT_FALSE(opened.err) << opened.err.text();
    std::string text;
    if (!atOnce) {
      text = readUntil(opened.value, "password:");
      ASSERT_FALSE(opened.value->Write("opensesame\r").err);
      text += readUntil(opened.value, "PASSWORD-OK");
      ASSERT_FALSE(opened.value->Write("exit 0\r").err);
    }
    // Generous: a loaded machine can take seconds; without the watch it never ends.
    const Reading rest = readFor(opened.value, "", 30s);
    text += rest.text;
    EXPECT_TRUE(rest.err.isEof()) << "the output did not end: " << rest.err.text();
    EXPECT_NE(text.find("BYE"), std::string::npos) << "the last output was lost: " << text;
    EXPECT_EQ(KeptOpenConsole::closes, 1);
    EXPECT_TRUE(processEnded(numberAfter(text, "PID"), 10s));
    EXPECT_FALSE(opened.value->Close());
    EXPECT_EQ(KeptOpenConsole::closes, 1);
    opened.value.reset();
    EXPECT_TRUE(waitForTasks(10s));
    EXPECT_EQ(test::openHandles(), before);
  }
}

TEST_F(PseudoConsoleSession, FailuresLeaveNoHandle) {
  struct Case {
    const char* name;
    std::function<Error(PseudoConsoleApi&)> run;
    std::string text;  // exact, or the beginning when it ends in ": "
    int closes;        // consoles closed on the way out
  };
  const auto arguments = sshArguments("root", "10.1.2.3", 22);
  const Case cases[] = {
      {"no pseudo console",
       [&](PseudoConsoleApi& api) {
         api.create = nullptr;
         return openWinPTY(windows.client(), arguments, 80, 24, api).err;
       },
       "Windows 10 version 1809+ is required for built-in SSH terminals", 0},
      {"console refused",
       [&](PseudoConsoleApi& api) {
         CountingConsole::createResult = E_FAIL;
         return openWinPTY(windows.client(), arguments, 80, 24, api).err;
       },
       "CreatePseudoConsole failed (HRESULT 0x80004005)", 0},
      {"client does not start",
       [&](PseudoConsoleApi& api) {
         return openWinPTY(windows.file("missing.exe"), arguments, 80, 24, api).err;
       },
       "Windows OpenSSH could not start: ", 1},
      {"NUL in the command line",
       [&](PseudoConsoleApi& api) {
         return openWinPTY(windows.client(), {"-p", std::string("2\0" "2", 3)}, 80, 24, api).err;
       },
       "invalid argument: the text contains a NUL character", 1},
  };
  for (const Case& c : cases) {
    PseudoConsoleApi api = CountingConsole::table();
    const unsigned long before = test::openHandles();
    const Error err = c.run(api);
    EXPECT_EQ(test::openHandles(), before) << c.name;
    ASSERT_TRUE(err) << c.name;
    if (c.text.ends_with(": ")) {
      EXPECT_EQ(err.text().rfind(c.text, 0), 0u) << c.name << ": " << err.text();
      EXPECT_GT(err.text().size(), c.text.size()) << c.name << ": the system's text is missing";
    } else {
      EXPECT_EQ(err.text(), c.text) << c.name;
    }
    EXPECT_EQ(CountingConsole::closes, c.closes) << c.name;
  }
}

TEST_F(PseudoConsoleSession, ClosedSessionLeavesNoHandle) {
  const unsigned long before = test::openHandles();
  {
    auto opened = open(80, 24, systemPseudoConsole());
    ASSERT_FALSE(opened.err) << opened.err.text();
    const unsigned long pid = numberAfter(readUntil(opened.value, "SIZE="), "PID");
    ASSERT_NE(pid, 0u);
    EXPECT_NE(test::openHandles(), before);
    opened.value->Close();
    EXPECT_TRUE(processEnded(pid, 10s));
  }
  EXPECT_EQ(test::openHandles(), before);
}

// The user disconnected while the client was starting: attach refuses the
// session and closes it under the engine's lock, with no reader draining the
// client's output. Closing must still return at once and end the client.
TEST_F(PseudoConsoleSession, RefusedAttachEndsAFloodingClientPromptly) {
  ScopedEnv spew(L"SKARVELL_STANDIN_SPEW", "1");
  auto opened = open(80, 24, systemPseudoConsole());
  ASSERT_FALSE(opened.err) << opened.err.text();
  const unsigned long pid = numberAfter(readUntil(opened.value, "SPEW 1 "), "PID");
  ASSERT_NE(pid, 0u);
  std::this_thread::sleep_for(1s);  // nobody reads: the output pipe fills up

  auto engine = Engine::create(nullptr);
  const std::int64_t stale = engine->currentGeneration();
  engine->disconnect();
  std::atomic<bool> refused{false};
  EXPECT_TRUE(endsWithin(10s, [&, session = opened.value] {
    refused = !engine->attach(stale, session);
  })) << "closing the refused session hangs";
  EXPECT_TRUE(refused);
  EXPECT_TRUE(processEnded(pid, 10s));
  EXPECT_EQ(engine->stream(), nullptr);
}

}  // namespace
}  // namespace skarvell
