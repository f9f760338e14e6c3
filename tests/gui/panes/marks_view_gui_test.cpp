// Combining marks of another script than the letter before them, sent by a
// peer into Telnet panes of the real program. A rich edit under Wine shapes
// such a mark as a run of its own and its OpenType mark positioning reads
// outside the run when the view's font positions that mark; the views draw in
// a copy of their font without positioning there, so the program lives on.
// Its own ctest test: a program that dies takes no other test with it.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pane_gui_rig.hpp"
#include "support/script_server.hpp"

namespace skarvell::gui {
namespace {

using test::ScriptPeer;
using test::ScriptServer;

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Every mark (and the few other characters between them) of the Hebrew,
// Arabic, Syriac, Thaana, N'Ko and Lao blocks and the Hebrew presentation
// forms, each after a Latin letter on a line of its own: the scripts whose
// marks a font commonly positions (DejaVu Sans, Wine's usual stand-in for a
// missing face, positions 38 of them).
std::string marksOfOtherScripts() {
  const std::pair<char32_t, char32_t> ranges[] = {
      {0x0591, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06ED},
      {0x0711, 0x0711}, {0x0730, 0x074A}, {0x07A6, 0x07B0}, {0x07EB, 0x07F3}, {0x07FD, 0x07FD},
      {0x0EB1, 0x0ECD}, {0xFB1E, 0xFB1E}};
  std::string lines;
  for (const auto& [first, last] : ranges)
    for (char32_t c = first; c <= last; ++c) lines += "b" + utf8(c) + "\r\n";
  return lines + "marks end";
}

TEST(PaneMarks, AMarkOfAnotherScriptAfterALetterLeavesTheProgramRunning) {
  // Three bytes each, one connection and pane each, as a peer sends them.
  struct Case {
    const char* name;
    std::string bytes;
    std::string shown;  // what the view holds once all has arrived
  };
  std::vector<Case> cases;
  for (const auto& [name, mark] : {std::pair{"Arabic fatha U+064E", 0x064E}, {"Arabic small high tah U+0615", 0x0615},
                                   {"Arabic superscript alef U+0670", 0x0670}, {"Hebrew sheva U+05B0", 0x05B0}})
    cases.push_back({name, "a" + utf8(mark), "a" + utf8(mark)});
  cases.push_back({"every mark of the other scripts", marksOfOtherScripts(), "b" + utf8(0xFB1E) + "\r\nmarks end"});
  std::atomic<int> served = 0;
  ScriptServer server(
      [&](ScriptPeer& peer) {
        peer.send(cases[static_cast<std::size_t>(served++)].bytes);
        peer.waitClosed(120s);
      },
      static_cast<int>(cases.size()));
  PaneRig rig;
  ASSERT_TRUE(rig.ready());
  App& program = rig.program();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(server.port()))) << rig.lastMessage();
    ASSERT_TRUE(rig.waitForText(i, cases[i].shown)) << rig.paneText(i);
    // The view lays out and draws the text after it holds it (when its drawing
    // is released and when it paints): the program answers throughout the
    // next second, and its panes still hold what they were sent (under Wine
    // the fault left a view empty or ended the program).
    for (int tick = 0; tick < 10; ++tick) {
      std::this_thread::sleep_for(100ms);
      ASSERT_TRUE(program.sync() && !program.waitForExit(0ms).has_value()) << "the program ended, tick " << tick;
    }
    for (std::size_t earlier = 0; earlier <= i; ++earlier)
      EXPECT_NE(rig.paneText(earlier).find(cases[earlier].shown), std::string::npos) << rig.paneText(earlier);
  }
  EXPECT_EQ(program.close(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace skarvell::gui
