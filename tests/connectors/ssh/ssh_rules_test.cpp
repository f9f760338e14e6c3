/*
 * Checks the rules that lead up to an SSH session without starting a client: the client's path and
 * arguments are built separately and then joined into one quoted command line, user names are
 * filtered, and pane sizes are either replaced by a default or clamped. Outside Windows, a last
 * test drives the engine through connectByName and compares the pane's whole text. That connection
 * runs as a task, so the test waits for the tasks before it looks at the result.
 */
#include <gtest/gtest.h>

#include "connectors/ssh_command_line.hpp"
#include "connectors/ssh_rules.hpp"

#ifndef _WIN32
#include "common/task.hpp"
#include "engine/engine.hpp"
#include "support/collector.hpp"
#include "protocols/protocols.hpp"
#endif

namespace skarvell {
namespace {

TEST(SSHCommandLine, ExampleSession) {
  const std::string client = sshClientPath(R"(C:\Windows)");
  EXPECT_EQ(client, R"(C:\Windows\System32\OpenSSH\ssh.exe)");
  EXPECT_EQ(windowsCommandLine(client, sshArguments("admin", "10.1.2.3", 2222)),
            R"(C:\Windows\System32\OpenSSH\ssh.exe -tt -o ConnectTimeout=15 )"
            R"(-o ServerAliveInterval=30 -p 2222 admin@10.1.2.3)");
}

TEST(SSHCommandLine, ClientPathJoinsWithOneSeparator) {
  EXPECT_EQ(sshClientPath(R"(C:\Windows\)"), R"(C:\Windows\System32\OpenSSH\ssh.exe)");
  EXPECT_EQ(sshClientPath(R"(D:\My Windows)"), R"(D:\My Windows\System32\OpenSSH\ssh.exe)");
  // A folder with a blank stays one argument: the path is quoted like the rest.
  EXPECT_EQ(windowsCommandLine(sshClientPath(R"(D:\My Windows)"), {}),
            R"("D:\My Windows\System32\OpenSSH\ssh.exe")");
}

TEST(SSHCommandLine, HostWithBlanksAndQuotesStaysOneArgument) {
  const auto args = sshArguments("admin", R"(h "x" -oProxyCommand=calc)", 22);
  ASSERT_EQ(args.size(), 8u);
  EXPECT_EQ(args[7], R"(admin@h "x" -oProxyCommand=calc)");
  // The blanks put the whole argument in quotes and the inner quotes get a backslash, so the
  // -oProxyCommand part cannot split off and be read by ssh as an option.
  EXPECT_EQ(windowsCommandLine("ssh.exe", args),
            R"(ssh.exe -tt -o ConnectTimeout=15 -o ServerAliveInterval=30 -p 22 )"
            R"("admin@h \"x\" -oProxyCommand=calc")");
}

TEST(SSHUser, Rule) {
  for (const char* good : {"root", "admin", "a", "john.doe", "j_d-1", "user@corp.example", "A9"})
    EXPECT_TRUE(validSSHUser(good)) << good;
  // The user name starts the user@host argument, so a leading hyphen would make ssh take that
  // argument for an option.
  for (const char* bad : {"", "john doe", "a;b", "-oProxyCommand=x", "-", "a\tb", "a/b", "a\"b",
                          "caf\xc3\xa9", "a\nb", "$(id)"})
    EXPECT_FALSE(validSSHUser(bad)) << bad;
  // The length of 3 carries the NUL into the check; as a C string in the list above, this would
  // end after "a", a valid name.
  EXPECT_FALSE(validSSHUser(std::string_view("a\0b", 3)));
  EXPECT_TRUE(validSSHUser("a-"));  // a hyphen is refused only in front
}

TEST(SSHSize, InitialSize) {
  struct Case {
    int cols, rows;
    CellSize want;
  };
  // Columns and rows are judged separately: 80x4 keeps its 80 columns and gets 28 rows, while
  // 19x24 gets 100 columns and keeps 24 rows. There is no upper limit here, so 400x150 passes
  // unchanged.
  const Case cases[] = {
      {15, 3, {100, 28}},   {400, 150, {400, 150}}, {20, 5, {20, 5}},  {19, 4, {100, 28}},
      {0, 0, {100, 28}},    {-5, -1, {100, 28}},    {80, 4, {80, 28}}, {19, 24, {100, 24}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sshInitialSize(c.cols, c.rows), c.want) << c.cols << "x" << c.rows;
}

TEST(SSHSize, Clamp) {
  struct Case {
    int cols, rows;
    CellSize want;
  };
  // Here a value out of range moves to the nearest limit, 20 to 300 columns and 5 to 100 rows:
  // 19x4 becomes 20x5, not the 100x28 of the initial size.
  const Case cases[] = {
      {400, 150, {300, 100}}, {80, 24, {80, 24}},   {19, 4, {20, 5}},   {20, 5, {20, 5}},
      {300, 100, {300, 100}}, {301, 101, {300, 100}}, {-3, 0, {20, 5}}, {1000, 2, {300, 5}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clampConsoleSize(c.cols, c.rows), c.want) << c.cols << "x" << c.rows;
}

#ifndef _WIN32
// Without a pseudo console the connector still applies the user-name rule,
// then fails in the pane; a resize does nothing.
TEST(SSHConnectorNative, FailsInThePane) {
  using namespace std::chrono_literals;
  struct Case {
    const char* user;
    const char* text;
  };
  const Case cases[] = {
      {"john doe", "\r\n[SSH] Enter a valid username.\r\n"},
      {"-oProxyCommand=x", "\r\n[SSH] Enter a valid username.\r\n"},
      {"", "\r\n[SSH] Enter a valid username.\r\n"},
      {"root", "\r\n[SSH] Windows 10 version 1809+ is required for built-in SSH terminals\r\n"},
  };
  for (const Case& c : cases) {
    auto out = std::make_shared<test::TextCollector>();
    // The callback holds its own reference to the collector, so the collector lives as long as the
    // callback does.
    auto engine = Engine::create([out](std::string_view t) { (*out)(t); });
    connectByName(*engine, {"SSH", "10.1.2.3", 2222, c.user, "", 80, 24});
    ASSERT_TRUE(waitForTasks(10s));
    engine->resize(100, 30);
    EXPECT_EQ(out->text(), c.text) << c.user;
    EXPECT_EQ(engine->stream(), nullptr);
  }
}
#endif

}  // namespace
}  // namespace skarvell
