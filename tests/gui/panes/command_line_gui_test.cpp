// The program started with arguments: panes opened from URLs and a saved
// host's nickname against real busybox telnetd peers, the refusals and the
// pane limit told in messages while the window opens anyway, and --help
// printing the forms without opening a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/launch_targets.hpp"
#include "pane_gui_rig.hpp"
#include "profiles/profile_codec.hpp"
#include "support/host_process.hpp"
#include "support/loopback.hpp"
#include "support/telnetd.hpp"

namespace skarvell::gui {
namespace {

const std::string connected = "[Telnet] Connected (unencrypted).";

// A program with a configuration folder of its own holding these saved
// hosts, started with these arguments.
class Started {
public:
  Started(const std::vector<savedProfile>& hosts, std::vector<std::wstring> arguments)
      : folder(test::makeHostTempDir("command-line-appdata")) {
    test::runHostShell("mkdir -p '" + folder + "/Skarvell'");
    EXPECT_TRUE(test::writeHostFile(folder + "/Skarvell/hosts.json", encodeProfiles(hosts)));
    LaunchOptions options;
    options.set.push_back({L"APPDATA", widenText(test::localPath(folder))});
    options.unset = {L"DRAVENLO_ASKPASS", L"DRAVENLO_PASSWORD"};
    options.arguments = std::move(arguments);
    rig = std::make_unique<PaneRig>(std::move(options));
  }
  ~Started() {
    rig.reset();
    test::runHostShell("rm -rf '" + folder + "'");
  }
  PaneRig& operator*() { return *rig; }
  PaneRig* operator->() { return rig.get(); }

private:
  std::string folder;
  std::unique_ptr<PaneRig> rig;
};

std::wstring telnetUrl(int port) { return L"telnet://127.0.0.1:" + std::to_wstring(port); }

std::vector<std::string> headerTexts(const PaneRig& rig) {
  std::vector<std::string> texts;
  for (HWND header : rig.headers()) {
    std::string text = windowText(header);
    // The selected pane's header is marked; the title is what follows.
    if (const std::size_t mark = text.find("\u25B6 "); mark == 0) text.erase(0, std::string("\u25B6 ").size());
    texts.push_back(text);
  }
  return texts;
}

TEST(CommandLine, TwoUrlsAndASavedHostOpenOneConnectedPaneEachInOrder) {
  test::Telnetd first, second, third;
  ASSERT_TRUE(first.ok() && second.ok() && third.ok()) << first.why() << second.why() << third.why();
  const std::vector<savedProfile> hosts = {
      {"edge", "SSH", "edge.lan", 22, "ops"},
      {"lab shell", "Telnet", "127.0.0.1", third.port(), ""},
  };
  Started program(hosts, {telnetUrl(first.port()), L"TELNET://127.0.0.1:" + std::to_wstring(second.port()) + L"/",
                          L"lab shell"});
  ASSERT_TRUE(program->ready());
  ASSERT_TRUE(waitUntil([&] { return program->views().size() == 3; }, 30s)) << program->views().size();
  const int ports[] = {first.port(), second.port(), third.port()};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(program->waitForText(i, connected)) << program->paneText(i);
    EXPECT_NE(program->paneText(i).find("Telnet session \u2192 127.0.0.1:" + std::to_string(ports[i])),
              std::string::npos)
        << program->paneText(i);
  }
  EXPECT_EQ(headerTexts(*program),
            (std::vector<std::string>{"Telnet  127.0.0.1", "Telnet  127.0.0.1", "Telnet  lab shell"}));
  // A live shell behind the saved host's pane.
  program->type(2, "echo cl-$((6*7))\r");
  EXPECT_TRUE(program->waitForText(2, "cl-42")) << program->paneText(2);
  EXPECT_FALSE(program->program().messageBoxOpen());
  EXPECT_EQ(program->program().close(), std::optional<DWORD>(0));
}

TEST(CommandLine, BadArgumentsAndThePaneLimitAreToldOnceEachAndTheWindowOpens) {
  // Nothing listens there: each pane opens and reports the refused connection.
  const int closed = test::freeLoopbackPort();
  std::vector<std::wstring> arguments(11, telnetUrl(closed));
  arguments.insert(arguments.begin() + 1, L"ssh://admin:hunter2@10.0.0.1");
  arguments.push_back(L"nowhere");
  Started program({}, arguments);
  ASSERT_TRUE(program->ready());

  auto limit = program->program().waitForMessageBox(30s);
  ASSERT_TRUE(limit);
  EXPECT_EQ(limit->text, "Maximum 10 concurrent terminal panes reached. Close a pane first.");
  EXPECT_EQ(program->views().size(), 10u);
  ASSERT_TRUE(program->program().pressOk(*limit));

  auto refused = program->program().waitForMessageBox(10s);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->text.find("These command-line arguments were not opened:"), std::string::npos) << refused->text;
  EXPECT_NE(refused->text.find("\"ssh://admin:***@10.0.0.1\": a password is not taken"), std::string::npos)
      << refused->text;
  EXPECT_NE(refused->text.find("\"nowhere\": no saved host has this nickname"), std::string::npos) << refused->text;
  EXPECT_EQ(refused->text.find("hunter2"), std::string::npos) << refused->text;
  ASSERT_TRUE(program->program().pressOk(*refused));

  EXPECT_FALSE(program->program().waitForMessageBox(2s)) << "a further message";
  EXPECT_EQ(program->views().size(), 10u);
  EXPECT_EQ(program->program().close(), std::optional<DWORD>(0));
}

TEST(CommandLine, HelpPrintsTheFormsAndOpensNothing) {
  std::string expected;
  for (char c : launchUsage()) {
    if (c == '\n') expected += '\r';
    expected += c;
  }
  for (const std::vector<std::wstring>& arguments :
       {std::vector<std::wstring>{L"--help"}, std::vector<std::wstring>{L"telnet://127.0.0.1:1", L"/?"}}) {
    SCOPED_TRACE(narrowText(arguments.back()));
    LaunchOptions options = isolatedProgram();
    options.arguments = arguments;
    options.captureOutput = true;
    App program(options);
    ASSERT_TRUE(program.started()) << "error " << program.startError();
    ASSERT_EQ(program.waitForExit(60s), std::optional<DWORD>(0));
    EXPECT_EQ(program.output(), expected);
  }
}

}  // namespace
}  // namespace skarvell::gui
