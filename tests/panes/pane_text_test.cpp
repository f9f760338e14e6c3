/*
 * Checks the texts a pane builds without a connection or a view: its title, its banner and the
 * line typed in an FTP pane. Title and banner are plain results compared with literals. The line
 * editor works on a line kept by its caller and reports echo and finished lines through two
 * callbacks, which LineRig collects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panes/ftp_line_editor.hpp"
#include "panes/pane_title.hpp"

namespace skarvell {
namespace {

TEST(PaneTitle, ProtocolAndHostOrNickname) {
  EXPECT_EQ(paneTitle("SSH", "10.0.0.5", ""), "SSH  10.0.0.5");
  EXPECT_EQ(paneTitle("SSH", "10.0.0.5", "  web  "), "SSH  web");
  EXPECT_EQ(paneTitle("SSH", "10.0.0.5", "   "), "SSH  10.0.0.5");
}

TEST(PaneTitle, CutAfter23CodePoints) {
  // "Telnet" + 2 blanks = 8 code points; hosts make 23 and 24 in all.
  const std::string host15 = "abcdefghijklmno";
  EXPECT_EQ(paneTitle("Telnet", host15, ""), "Telnet  " + host15);
  // 8 + 16 = 24 code points is one too many, so 22 are kept and the ellipsis becomes the 23rd.
  EXPECT_EQ(paneTitle("Telnet", host15 + "p", ""), "Telnet  abcdefghijklmn\u2026");
  // Code points, not bytes: 16 two-byte characters after the prefix.
  std::string wide;
  for (int i = 0; i < 16; ++i) wide += "\u00e9";
  std::string expected = "Telnet  ";
  for (int i = 0; i < 14; ++i) expected += "\u00e9";
  EXPECT_EQ(paneTitle("Telnet", wide, ""), expected + "\u2026");
}

TEST(PaneBanner, ThreeLinesNamingTheHost) {
  std::string rule;
  for (int i = 0; i < 40; ++i) rule += "\u2500";
  EXPECT_EQ(paneBanner("SSH", "10.0.0.5", 22),
            "Skarvell - Network Terminal\r\nSSH session \u2192 10.0.0.5:22\r\n" + rule + "\r\n");
}

struct LineRig {
  std::string line;
  std::string echoed;
  std::vector<std::string> submitted;
  // The unfinished line lives in the rig, so single keys typed in separate calls add up to one
  // command.
  void type(std::string_view text) {
    editFtpLine(line, text,
                {[&](std::string_view e) { echoed += e; },
                 [&](std::string l) { submitted.push_back(std::move(l)); }});
  }
};

TEST(FtpLineEditor, EchoesAndSubmitsLines) {
  LineRig r;
  r.type("p");
  r.type("w");
  r.type("d");
  r.type("\r");
  EXPECT_EQ(r.echoed, "pwd\r\n");
  EXPECT_EQ(r.submitted, std::vector<std::string>{"pwd"});
  EXPECT_EQ(r.line, "");
}

TEST(FtpLineEditor, EnterAloneAndBackspace) {
  LineRig r;
  r.type("\r");
  r.type("ab\b\r");
  EXPECT_EQ(r.submitted, (std::vector<std::string>{"", "a"}));
  EXPECT_EQ(r.echoed, "\r\nab\r\n");  // the backspace echoes nothing
  // One backspace takes away both bytes of the character, so no half code point is left in the
  // line.
  r.type("\u00e9\b");
  EXPECT_EQ(r.line, "");
  r.type("\b\x1b\t\x03x\n");  // control codes ignored, LF ends a line too
  EXPECT_EQ(r.submitted.back(), "x");
}

TEST(FtpLineEditor, PasteRunsEveryLineInOrder) {
  LineRig r;
  r.type("  ls pub\rcd x\rpw");
  // Leading blanks reach the command unchanged, and the tail without a line end stays in the line.
  EXPECT_EQ(r.submitted, (std::vector<std::string>{"  ls pub", "cd x"}));
  EXPECT_EQ(r.line, "pw");
}

}  // namespace
}  // namespace skarvell
