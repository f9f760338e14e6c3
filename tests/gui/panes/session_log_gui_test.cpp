// The session log in the real program: started from the pane header's menu
// item (the WM_COMMAND the menu sends), fed by a scripted Telnet peer.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "pane_gui_rig.hpp"
#include "support/host_process.hpp"
#include "support/script_server.hpp"

namespace skarvell::gui {
namespace {

using test::ScriptPeer;
using test::ScriptServer;
namespace fs = std::filesystem;


// A program whose configuration folder (where hosts.json and logs go) the test knows.
struct LoggingProgram {
  std::string appData = test::localPath(test::makeHostTempDir("session-log-appdata"));
  std::unique_ptr<PaneRig> rig;
  LoggingProgram() {
    LaunchOptions options;
    options.set.push_back({L"APPDATA", widenText(appData)});
    options.unset = {L"DRAVENLO_ASKPASS", L"DRAVENLO_PASSWORD"};
    rig = std::make_unique<PaneRig>(std::move(options));
  }
  std::string configFolder() const { return appData + "\\Skarvell"; }
  bool toggleLog(int pane) {
    return PostMessageW(rig->program().mainWindow(), WM_COMMAND,
                        static_cast<WPARAM>(paneCommandId(PaneCommand::log, pane)), 0) != 0;
  }
};

// The text between `before` and the next "]" in the pane's text.
std::string bracketed(const std::string& text, const std::string& before) {
  const std::size_t at = text.find(before);
  if (at == std::string::npos) return {};
  const std::size_t from = at + before.size();
  const std::size_t end = text.find(']', from);
  return end == std::string::npos ? std::string() : text.substr(from, end - from);
}

std::string fileText(const std::string& path) {
  std::ifstream in(fs::path(path), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Stops the program's user-interface thread while alive, so that what the
// peer sends piles up in the output queue as behind a view that is very slow.
class SuspendedThread {
public:
  explicit SuspendedThread(HWND window) {
    thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(window, nullptr));
    suspended = thread != nullptr && SuspendThread(thread) != static_cast<DWORD>(-1);
  }
  ~SuspendedThread() {
    if (suspended) ResumeThread(thread);
    if (thread) CloseHandle(thread);
  }
  bool ok() const { return suspended; }

private:
  HANDLE thread = nullptr;
  bool suspended = false;
};

constexpr int floodLines = 12000;  // about 108 KB
// Sent a few lines at a time, a millisecond apart: thousands of reads.
constexpr int linesPerSend = 3;

std::string numbered(int n) {
  char line[16];
  std::snprintf(line, sizeof line, "L%06d\r\n", n);
  return line;
}

// A flood while the window is frozen: the pane's reader goes on feeding the
// pane's terminal and its log (it never waits for the window), and the log
// holds every line once, in order.
TEST(SessionLogPane, AFloodWhileTheWindowIsFrozenIsLoggedWhole) {
  std::promise<void> start;
  std::shared_future<void> started = start.get_future().share();
  std::promise<bool> flooded;
  ScriptServer server([&](ScriptPeer& peer) {
    peer.send("ready\r\n");
    if (started.wait_for(60s) != std::future_status::ready) return;
    bool sent = true;
    for (int n = 1; n <= floodLines && sent; n += linesPerSend) {
      std::string piece;
      for (int k = n; k < n + linesPerSend && k <= floodLines; ++k) piece += numbered(k);
      sent = peer.send(piece);
      std::this_thread::sleep_for(1ms);
    }
    sent = sent && peer.send("flood done\r\n");
    flooded.set_value(sent);
    peer.recvFor(60s);
  });
  LoggingProgram program;
  PaneRig& rig = *program.rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(server.port()))) << rig.lastMessage();
  ASSERT_TRUE(rig.waitForText(0, "ready")) << rig.paneText(0);

  ASSERT_TRUE(program.toggleLog(0));
  ASSERT_TRUE(rig.waitForText(0, "[Logging to ")) << rig.paneText(0);
  const std::string path = bracketed(rig.paneText(0), "[Logging to ");
  EXPECT_EQ(path.rfind(program.configFolder() + "\\logs\\Telnet  127.0.0.1-", 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".log") << path;

  {
    SuspendedThread frozen(rig.program().mainWindow());
    ASSERT_TRUE(frozen.ok());
    std::future<bool> done = flooded.get_future();
    start.set_value();
    ASSERT_EQ(done.wait_for(120s), std::future_status::ready);
    ASSERT_TRUE(done.get());
    std::this_thread::sleep_for(1s);  // the reader takes the rest
    DWORD_PTR answer = 0;
    EXPECT_EQ(SendMessageTimeoutW(rig.program().mainWindow(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 300, &answer), 0)
        << "the user-interface thread ran during the flood";
  }
  ASSERT_TRUE(rig.waitForText(0, "flood done", 60s)) << rig.paneText(0).substr(0, 2000);

  ASSERT_TRUE(program.toggleLog(0));
  ASSERT_TRUE(rig.waitForText(0, "[Log stopped: " + path + "]")) << rig.paneText(0).substr(0, 2000);
  const std::string log = fileText(path);
  // Every numbered line once, in order.
  std::vector<std::string> got, want;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("L0", 0) == 0) got.push_back(line + "\n");
  for (int n = 1; n <= floodLines; ++n) want.push_back(numbered(n));
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "numbered lines missing, repeated or out of order";
  EXPECT_NE(log.find(numbered(floodLines) + "flood done\r\n"), std::string::npos);
  EXPECT_EQ(log.find("[Logging to"), std::string::npos);
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == '\n') {
      ASSERT_TRUE(i > 0 && log[i - 1] == '\r') << "a line feed without CR at " << i;
    }
  }
  EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
}

TEST(SessionLogPane, ClosingTheProgramEndsTheLogWithAllItsText) {
  ScriptServer server([](ScriptPeer& peer) {
    peer.send("ready\r\n");
    peer.recvUntil("ping", 60s);
    peer.send("\x1b[1mlast words\x1b[0m\r\n");
    peer.recvFor(30s);
  });
  LoggingProgram program;
  PaneRig& rig = *program.rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(server.port()))) << rig.lastMessage();
  ASSERT_TRUE(rig.waitForText(0, "ready")) << rig.paneText(0);
  ASSERT_TRUE(program.toggleLog(0));
  ASSERT_TRUE(rig.waitForText(0, "[Logging to ")) << rig.paneText(0);
  const std::string path = bracketed(rig.paneText(0), "[Logging to ");
  rig.type(0, "ping\r");
  ASSERT_TRUE(rig.waitForText(0, "last words")) << rig.paneText(0);
  EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
  EXPECT_EQ(fileText(path), "last words\r\n");
  // Closed: nothing holds the file any more.
  std::error_code ec;
  EXPECT_TRUE(fs::remove(fs::path(path), ec)) << ec.message();
}

TEST(SessionLogPane, ALogsFolderThatCannotBeMadeIsSaidAndTheSessionGoesOn) {
  ScriptServer server([](ScriptPeer& peer) {
    peer.send("ready\r\n");
    peer.recvUntil("ping", 60s);
    peer.send("pong\r\n");
    peer.recvFor(30s);
  });
  LoggingProgram program;
  fs::create_directories(fs::path(program.configFolder()));
  std::ofstream(fs::path(program.configFolder() + "\\logs")) << "a plain file where the folder goes";
  PaneRig& rig = *program.rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(server.port()))) << rig.lastMessage();
  ASSERT_TRUE(rig.waitForText(0, "ready")) << rig.paneText(0);

  ASSERT_TRUE(program.toggleLog(0));
  ASSERT_TRUE(rig.waitForText(0, "[Log not started: create folder " + program.configFolder() + "\\logs: "))
      << rig.paneText(0);
  EXPECT_FALSE(rig.program().messageBoxOpen());
  rig.type(0, "ping\r");
  ASSERT_TRUE(rig.waitForText(0, "pong")) << rig.paneText(0);
  EXPECT_EQ(fileText(program.configFolder() + "\\logs"), "a plain file where the folder goes");
  EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace skarvell::gui
