/*
 * Checks how one command-line argument becomes the connection settings of a pane, or a refusal
 * with a reason. The tables run launchTarget over addresses, serial ports and nicknames, all
 * against one shared list of saved hosts. Another test holds a nickname's result against what
 * fillForProfile and checkForm give for the same host, so the command line and the form cannot
 * drift apart. The last two cover planLaunch, which sorts a whole argument list into targets and
 * refusals or turns it into a help request, and the texts shown to the user.
 */
#include "desktop/launch_targets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/form_rules.hpp"
#include "profiles/profile_fill.hpp"

namespace skarvell {
namespace {

// Rows are picked for the cases below, and their order matters: the double-click test takes rows 0
// and 1 by index and looks them up by name, so those names must stay unique and their values
// acceptable to the form. The two "twin" rows make a nickname ambiguous. The nameless row shows
// that an empty argument is refused as empty and does not match a host without a name.
const std::vector<savedProfile> saved = {
    {"core-switch", "Telnet", "10.0.0.2", 2323, "admin"},
    {"Lab Router", "SSH", " r1.lab ", 22, "ops"},
    {"twin", "SSH", "a.lan", 22, ""},
    {"twin", "Telnet", "b.lan", 23, ""},
    {"console", "Console", "COM4", 115200, ""},
    {"odd", "Gopher", "g.lan", 70, ""},  // a stored protocol the list does not offer
    {"", "SSH", "nameless.lan", 22, ""},
};

// One accepted argument and the settings expected from it. The alias is the saved host's own
// spelling of its name when a nickname was given, and empty for an address or a serial port. For
// serial rows the port holds the baud rate.
struct Good {
  const char* argument;
  const char* protocol;
  const char* host;
  std::int64_t port;
  const char* user;
  const char* alias;
};

TEST(LaunchTargets, GoodArgumentsBecomeTheSettingsOfOnePane) {
  const Good cases[] = {
      {"ssh://admin@10.1.2.3:2222", "SSH", "10.1.2.3", 2222, "admin", ""},
      {"ssh://admin@10.1.2.3", "SSH", "10.1.2.3", 22, "admin", ""},  // missing port: the row's default
      {"ssh://host.lan", "SSH", "host.lan", 22, "", ""},              // the form allows no user too
      {"telnet://127.0.0.1:2323", "Telnet", "127.0.0.1", 2323, "", ""},
      {"telnet://router", "Telnet", "router", 23, "", ""},
      {"telnet://[::1]:2323", "Telnet", "::1", 2323, "", ""},
      {"telnet://[fe80::1%25eth0]", "Telnet", "fe80::1%eth0", 23, "", ""},
      {"ftp://files.lan", "FTP", "files.lan", 21, "", ""},
      {"ftp://ann@files.lan:2121/", "FTP", "files.lan", 2121, "ann", ""},
      {"ssh://jo@corp.example@[2001:db8::5]:22", "SSH", "2001:db8::5", 22, "jo@corp.example", ""},
      {"ssh://jo%40corp@h", "SSH", "h", 22, "jo@corp", ""},
      {"SSH://Admin@Host", "SSH", "Host", 22, "Admin", ""},  // scheme in any case; the rest as typed
      {"ssh://h:00022", "SSH", "h", 22, "", ""},
      {"ssh://h:65535", "SSH", "h", 65535, "", ""},
      {"serial:COM3", "Console", "COM3", 9600, "", ""},
      {"Serial:com12:115200", "Console", "com12", 115200, "", ""},
      {"serial:COM999:921600", "Console", "COM999", 921600, "", ""},
      {"core-switch", "Telnet", "10.0.0.2", 2323, "admin", "core-switch"},
      {"lab router", "SSH", "r1.lab", 22, "ops", "Lab Router"},  // case folded; host trimmed as CONNECT does
      {"console", "Console", "COM4", 115200, "", "console"},
      {"odd", "SSH", "g.lan", 70, "", "odd"},  // the start-up choice stays, as after a double-click
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(c.argument);
    const Result<LaunchTarget> got = launchTarget(c.argument, saved);
    // Fatal, so the first argument wrongly refused ends the test before its settings are compared;
    // the trace names that argument.
    ASSERT_FALSE(got.err) << got.err.text();
    EXPECT_EQ(got.value.settings.Protocol, c.protocol);
    EXPECT_EQ(got.value.settings.Host, c.host);
    EXPECT_EQ(got.value.settings.Port, c.port);
    EXPECT_EQ(got.value.settings.User, c.user);
    // Expected empty in every row, since a target carries no password even when it comes from a
    // saved host.
    EXPECT_EQ(got.value.settings.Password, "");
    EXPECT_EQ(got.value.alias, c.alias);
  }
}

TEST(LaunchTargets, BadArgumentsAreRefusedWithTheirReason) {
  // Each row pairs an argument with a fragment of its reason. Several sit just past a limit: 65536
  // for ports, COM1000 for serial ports, and 921601 baud, where 921600 is accepted above. The
  // 23-digit port does not fit in 64 bits, so it must be refused and not wrap round to some valid
  // number. With one slash, ssh:/host is not taken as an address and is looked up as a nickname.
  const std::pair<const char*, const char*> cases[] = {
      {"http://host", "scheme \"http\" is none of"},
      {"ssh:/host", "no saved host has this nickname"},
      {"nowhere", "no saved host has this nickname"},
      {"", "empty"},
      {"twin", "2 saved hosts have this nickname"},
      {"ssh://", "host is missing"},
      {"ssh://admin@", "host is missing"},
      {"telnet://:23", "host is missing"},
      {"telnet://[]:23", "host is missing"},
      {"ssh://@host", "user before \"@\" is empty"},
      {"telnet://h:", "port after \":\" is missing"},
      {"telnet://h:0", "port \"0\" is not a number from 1 to 65535"},
      {"telnet://h:65536", "65536\" is not a number from 1"},
      {"telnet://h:99999999999999999999999", "is not a number from 1"},
      {"telnet://h:+23", "\"+23\" is not a number"},
      {"telnet://h:2x", "\"2x\" is not a number"},
      {"telnet://::1", "IPv6 address goes in brackets"},
      {"telnet://[::1", "\"[\" before the address is not closed"},
      {"telnet://[::1]23", "only \":port\" may follow"},
      {"ssh://h/path", "nothing but [user@]host[:port]"},
      {"ssh://h?x=1", "nothing but"},
      {"ssh://admin:hunter2@h", "a password is not taken from the command line, where every program"},
      {"ftp://ann:@h", "password is not taken"},
      {"ssh://-oProxyCommand=calc", "host \"-oProxyCommand=calc\" starts with \"-\""},
      {"ssh://-l@h", "user \"-l\" starts with \"-\""},
      {"ssh://%2Doops@h", "user \"-oops\" starts with \"-\""},  // decoded first, then checked
      {"ssh://%20-x@h", "user \"-x\" starts with \"-\""},       // as the form's trimming would leave it
      {"ssh://a\x1b[2J@h", "control character"},
      {"ssh://a@h\r\nx", "control character"},
      {"ssh://a\xc2\x85@h", "control character"},  // U+0085, a C1 control
      {"ssh://a%0A@h", "user holds a control character"},
      {"ssh://a%00@h", "user holds a control character"},
      {"ssh://a%4@h", "escape that is not two hex digits"},
      {"ssh://a%ff@h", "escape that is not two hex digits, or not UTF-8"},
      {"serial:COM0", "\"COM0\" is not a serial port from COM1 to COM999"},
      {"serial:COM1000", "is not a serial port"},
      {"serial:LPT1", "is not a serial port"},
      {"serial:COM", "is not a serial port"},
      {"serial: COM3", "is not a serial port"},
      {"serial:COM+3", "is not a serial port"},
      {"serial://COM3", "is not a serial port"},
      {"serial:COM3:fast", "baud rate \"fast\" is not a number"},
      {"serial:COM3:", "baud rate \"\" is not a number"},
      {"serial:COM3:0", "enter a valid port / baud rate"},        // the form's own rule and text
      {"serial:COM3:921601", "enter a valid port / baud rate"},
  };
  for (const auto& [argument, why] : cases) {
    SCOPED_TRACE(argument);
    const Result<LaunchTarget> got = launchTarget(argument, saved);
    ASSERT_TRUE(got.err) << "opened " << got.value.settings.Protocol << " " << got.value.settings.Host;
    // The fragment may stand anywhere in the reason, so wording around it can change without
    // breaking the row.
    EXPECT_NE(got.err.text().find(why), std::string::npos) << got.err.text();
  }
}

TEST(LaunchTargets, ASavedHostOpensAsADoubleClickFillsTheForm) {
  // The form after a double-click is the fill's; CONNECT then checks it.
  for (int i = 0; i < 2; ++i) {
    const std::optional<ProfileFill> fill = fillForProfile(saved, i, FormMemory{});
    ASSERT_TRUE(fill);
    const Result<LaunchTarget> got = launchTarget(saved[static_cast<std::size_t>(i)].Name, saved);
    ASSERT_FALSE(got.err) << got.err.text();
    // Takes the path of CONNECT: the filled protocol index is turned back into its name, and the
    // filled fields go through checkForm with an empty password. Row 1 matters most here, because
    // its stored host has spaces around it that must be gone on both sides.
    const Result<ConnConfig> form =
        checkForm({std::string(protocolNameAt(fill->protocolIndex)), fill->host, fill->port, fill->user, ""});
    EXPECT_EQ(got.value.settings.Protocol, form.value.Protocol);
    EXPECT_EQ(got.value.settings.Host, form.value.Host);
    EXPECT_EQ(got.value.settings.Port, form.value.Port);
    EXPECT_EQ(got.value.settings.User, form.value.User);
    EXPECT_EQ(got.value.alias, fill->alias);
  }
  // What the form refuses, the command line refuses with the form's words.
  const std::vector<savedProfile> broken = {{"far", "SSH", "far.lan", 70000, ""}, {"blank", "SSH", "  ", 22, ""}};
  // Compared whole, not by fragment, because the words must be exactly the form's. 70000 is above
  // 65535, and the second host is only spaces, which counts as no host.
  EXPECT_EQ(launchTarget("far", broken).err.text(), "network port must be 1\u201365535");
  EXPECT_EQ(launchTarget("blank", broken).err.text(), "enter the host IP, DNS name or COM port");
}

TEST(LaunchTargets, PlanOpensTheGoodInOrderAndNamesEachBadOne) {
  // Good and bad arguments alternate, so the checks show that a refusal does not stop later
  // arguments from opening and that both lists keep the order given.
  const LaunchPlan plan = planLaunch(
      {"telnet://a", "nowhere", "ssh://root:pw@b", "core-switch", "ssh://x\ty", "serial:COM2"}, saved);
  EXPECT_FALSE(plan.help);
  // Fatal because the next lines index the list; the refusals are guarded the same way.
  ASSERT_EQ(plan.targets.size(), 3u);
  EXPECT_EQ(plan.targets[0].settings.Host, "a");
  EXPECT_EQ(plan.targets[1].alias, "core-switch");
  EXPECT_EQ(plan.targets[2].settings.Host, "COM2");
  ASSERT_EQ(plan.refusals.size(), 3u);
  // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
  // end of the message free.
  EXPECT_EQ(plan.refusals[0].rfind("\"nowhere\": no saved host", 0), 0u) << plan.refusals[0];
  // The password itself is not repeated on the screen.
  EXPECT_EQ(plan.refusals[1].rfind("\"ssh://root:***@b\": a password", 0), 0u) << plan.refusals[1];
  // The tab typed in the argument must come back as the four visible characters \x09, so a refusal
  // never puts a raw control character on the screen.
  EXPECT_EQ(plan.refusals[2].rfind("\"ssh://x\\x09y\": it holds a control character", 0), 0u) << plan.refusals[2];
  const std::string message = refusalMessage(plan.refusals);
  EXPECT_EQ(message.rfind("These command-line arguments were not opened:\n\n\"nowhere\"", 0), 0u) << message;
  EXPECT_EQ(refusalMessage({}), "");

  const std::string longName(200, 'x');
  const LaunchPlan cut = planLaunch({longName}, saved);
  ASSERT_EQ(cut.refusals.size(), 1u);
  // Of the 200 characters, 80 are quoted, followed by an ellipsis inside the closing quote.
  EXPECT_EQ(cut.refusals[0].rfind("\"" + std::string(80, 'x') + "\u2026\": ", 0), 0u) << cut.refusals[0];
}

TEST(LaunchTargets, HelpWinsOverEverythingElse) {
  for (const char* help : {"--help", "-h", "/?", "--HELP", "-H"}) {
    SCOPED_TRACE(help);
    // Help stands between an argument that would open and one that would be refused, so both lists
    // staying empty shows that neither neighbour was acted on.
    const LaunchPlan plan = planLaunch({"telnet://a", help, "nowhere"}, saved);
    EXPECT_TRUE(plan.help);
    EXPECT_TRUE(plan.targets.empty());
    EXPECT_TRUE(plan.refusals.empty());
  }
  // Near misses: letter case is ignored, but the rest must match in full, so --help=1 is not a
  // request for help.
  for (const char* notHelp : {"-help", "help", "/h", "--help=1"}) EXPECT_FALSE(isHelpArgument(notHelp)) << notHelp;
  const std::string usage = launchUsage();
  // The ports and baud rate listed are the defaults that the accepted cases above expect when none
  // is given, so a changed default must be changed in the usage text too.
  for (const char* form : {"ssh://[user@]host[:port]", "telnet://[user@]host[:port]", "ftp://[user@]host[:port]",
                           "serial:COMn[:baud]", "nickname", "port 22", "port 23", "port 21", "9600 baud"})
    EXPECT_NE(usage.find(form), std::string::npos) << form;
}

}  // namespace
}  // namespace skarvell
