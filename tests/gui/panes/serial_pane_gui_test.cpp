// A serial console pane in the real program, on a real serial line (a socat
// pseudo-terminal pair mapped to a COM port of the Wine prefix), with the
// mode command's stand-in on the program's search path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial_pane_rig.hpp"
#include "support/loopback.hpp"

namespace skarvell::gui {
namespace {

TEST(SerialPane, ChoosingSerialThenConnectingOpensTheConsole) {
  SerialPaneRig serial;
  ASSERT_TRUE(serial.ready());
  auto& [line, mode, rig] = serial;
  App& program = rig.program();

  // Choosing Serial shows COM3 and 9600.
  ASSERT_TRUE(program.chooseComboItem(101, protocolIndexSerial));
  ASSERT_TRUE(waitUntil([&] { return program.text(103) == "9600"; }, 5s));
  EXPECT_EQ(program.text(102), "COM3");

  ASSERT_TRUE(rig.connect(protocolIndexSerial, line.port(), "9600")) << rig.lastMessage();
  const std::string connected =
      "\r\n[Console] Connected to " + line.port() + " at 9600 baud (8N1).\r\n";
  ASSERT_TRUE(rig.waitForText(0, connected)) << rig.paneText(0);
  ASSERT_EQ(mode.runs().size(), 1u);
  EXPECT_EQ(mode.runs()[0].args,
            (std::vector<std::string>{line.port(), "BAUD=9600", "PARITY=N", "DATA=8", "STOP=1"}));

  rig.type(0, "show version\r");
  EXPECT_TRUE(line.waitFarReceived("show version\r")) << line.farReceived();
  ASSERT_TRUE(line.farSend("Router> "));
  EXPECT_TRUE(rig.waitForText(0, "Router> ")) << rig.paneText(0);

  line.dropLine();
  EXPECT_TRUE(rig.waitForText(0, "\r\n[Console] Closed.\r\n")) << rig.paneText(0);
  EXPECT_EQ(program.close(), std::optional<DWORD>(0));
}

// A serial device does not redraw: when a second pane opens beside its pane,
// the lines it sent keep their right part, wrapped at the narrower width.
TEST(SerialPane, LongLinesStayWholeWhenThePaneNarrows) {
  SerialPaneRig serial;
  ASSERT_TRUE(serial.ready());
  auto& [line, mode, rig] = serial;
  test::BlackHole other;
  ASSERT_TRUE(other.ready());
  App& program = rig.program();
  ASSERT_TRUE(program.resizeClient(1280, 800));
  ASSERT_TRUE(rig.connect(protocolIndexSerial, line.port(), "9600")) << rig.lastMessage();
  ASSERT_TRUE(rig.waitForText(0, "[Console] Connected to ")) << rig.paneText(0);

  // Forty lines of 120 characters, as a device's log or a routing table.
  std::vector<std::string> lines;
  std::string sent;
  for (int n = 0; n < 40; ++n) {
    std::string text = "line" + std::to_string(100 + n) + ":";
    while (text.size() < 120) text += static_cast<char>('a' + (text.size() + n) % 26);
    sent += text + "\r\n";
    lines.push_back(std::move(text));
  }
  ASSERT_TRUE(line.farSend(sent + "end>"));
  ASSERT_TRUE(rig.waitForText(0, "end>")) << rig.paneText(0);

  const std::string was = rig.paneText(0);
  ASSERT_TRUE(rig.connect(protocolIndexFtp, "127.0.0.1", std::to_string(other.port()))) << rig.lastMessage();
  // The rewrapped text may reach the view over more than one step, the
  // newest first and older text filled in before it: every line must be
  // whole once it has.
  const auto joined = [&] {
    std::string text;
    for (char c : rig.paneText(0)) {
      if (c != '\r' && c != '\n') text += c;
    }
    return text;
  };
  const auto allWhole = [&](const std::string& text) {
    for (const std::string& sentLine : lines)
      if (text.find(sentLine) == std::string::npos) return false;
    return text.find("end>") != std::string::npos;
  };
  waitUntil([&] { return rig.paneText(0) != was && allWhole(joined()); }, 5s);
  program.sync();
  const std::string text = joined();
  for (const std::string& sentLine : lines) EXPECT_NE(text.find(sentLine), std::string::npos) << sentLine;
  EXPECT_NE(text.find("end>"), std::string::npos);
}

}  // namespace
}  // namespace skarvell::gui
