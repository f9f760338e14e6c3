#include <gtest/gtest.h>

#include <map>

#include <ostream>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/terminal_input.hpp"
#include "panes/type_to_all.hpp"
#include "cursor_blank.hpp"

namespace skarvell {
namespace {

using Panes = TypeToAll::Panes;

// What one pane got: its input queue's texts, and the texts it showed.
struct Got {
  std::vector<std::string> keys;
  std::string shown;  // what the pane shows
  bool operator==(const Got&) const = default;
  friend void PrintTo(const Got& got, std::ostream* out) {
    *out << "{keys " << testing::PrintToString(got.keys) << ", shown " << testing::PrintToString(got.shown) << "}";
  }
};

std::vector<Got> drain(const Panes& panes) {
  std::vector<Got> got(panes.size());
  for (std::size_t i = 0; i < panes.size(); ++i)
    while (auto text = panes[i]->input->tryPop()) got[i].keys.push_back(text->text);
  // What each pane shows that it did not at the last look (the whole text
  // where it no longer starts with the last: where the cursor's blank was).
  static std::map<const terminalTab*, std::string> seen;
  for (std::size_t i = 0; i < panes.size(); ++i) {
    const std::string now = panes[i]->term->text();
    std::string& before = seen[panes[i].get()];
    got[i].shown = now.rfind(before, 0) == 0 ? now.substr(before.size()) : now;
    before = now;
  }
  processOutput().take();
  return got;
}

Panes makePanes(std::initializer_list<const char*> protocols) {
  Panes panes;
  for (const char* proto : protocols) panes.push_back(makeTerminalTab(nullptr, proto, proto));
  return panes;
}

// Telnet, SSH, serial and FTP panes, typing to all on, the second Telnet
// pane taken out: where the keys typed in each pane go.
TEST(TypeToAll, WhereTypedKeysGo) {
  const Panes panes = makePanes({"Telnet", "SSH", "Console", "FTP", "Telnet"});
  drain(panes);
  TypeToAll typing;
  typing.switchOn(panes);
  typing.setTakesPart(panes[4], false);
  ASSERT_EQ(typing.receivers(), (Panes{panes[0], panes[1], panes[2]}));

  const Got keys{{"k"}, {}};
  const Got none{};
  // The FTP line editor shows the key (the cursor's blank after it), sends nothing yet.
  const Got ftpEcho{{}, withCursorBlank("k")};
  const struct {
    const char* what;
    std::size_t source;
    std::vector<Got> expected;
  } cases[] = {
      {"Telnet pane taking part: every pane taking part", 0, {keys, keys, keys, none, none}},
      {"serial pane taking part: the same", 2, {keys, keys, keys, none, none}},
      {"FTP pane: itself alone, as a line", 3, {none, none, none, ftpEcho, none}},
      {"pane taken out: itself alone", 4, {none, none, none, none, keys}},
  };
  for (const auto& c : cases) {
    onTypedKeys(typing, panes[c.source], "k");
    EXPECT_EQ(drain(panes), c.expected) << c.what;
  }

  // Off: every pane's keys are its own again.
  typing.switchOff();
  onTypedKeys(typing, panes[0], "k");
  EXPECT_EQ(drain(panes), (std::vector<Got>{keys, none, none, none, none}));
}

// A pane whose input queue is full refuses its own copy with the usual
// notice; the others still get the keys.
TEST(TypeToAll, FullQueueOfOnePaneHoldsNoOtherBack) {
  const Panes panes = makePanes({"Telnet", "Telnet", "SSH"});
  drain(panes);
  for (std::size_t i = 0; i < inputQueueRoom; ++i) ASSERT_TRUE(panes[1]->input->tryPush("x"));
  TypeToAll typing;
  typing.switchOn(panes);
  onTypedKeys(typing, panes[0], "k");
  const auto got = drain(panes);
  EXPECT_EQ(got[0], (Got{{"k"}, {}}));
  EXPECT_EQ(got[1].keys.size(), inputQueueRoom);
  EXPECT_EQ(got[1].keys.back(), "x");
  EXPECT_EQ(got[1].shown, withCursorBlank(std::string(inputQueueFullNotice) + "\r\n"));
  EXPECT_EQ(got[2], (Got{{"k"}, {}}));
}

// No pane receives by surprise: not a pane opened while on, not a closed
// pane, not after the last one left; each switch-on starts afresh.
TEST(TypeToAll, WhoTakesPart) {
  Panes panes = makePanes({"Telnet", "SSH", "FTP"});
  TypeToAll typing;
  EXPECT_FALSE(typing.on());
  typing.setTakesPart(panes[0], true);  // adding while off switches nothing on
  EXPECT_FALSE(typing.on());

  TypeToAll onlyFtp;
  onlyFtp.switchOn(makePanes({"FTP"}));
  EXPECT_FALSE(onlyFtp.on());

  typing.switchOn(panes);
  EXPECT_EQ(typing.receivers(), (Panes{panes[0], panes[1]}));
  typing.setTakesPart(panes[2], true);  // FTP never
  EXPECT_FALSE(typing.takesPart(*panes[2]));

  const auto later = makeTerminalTab(nullptr, "later", "Telnet");
  EXPECT_FALSE(typing.takesPart(*later));
  EXPECT_EQ(typing.targetsFor(later), Panes{later});
  typing.setTakesPart(later, true);
  EXPECT_EQ(typing.receivers(), (Panes{panes[0], panes[1], later}));

  markClosed(*panes[1]);
  EXPECT_EQ(typing.receivers(), (Panes{panes[0], later}));
  EXPECT_EQ(typing.targetsFor(panes[0]), (Panes{panes[0], later}));
  panes[1].reset();  // gone for good
  typing.setTakesPart(later, false);
  EXPECT_EQ(typing.receivers(), Panes{panes[0]});
  typing.setTakesPart(panes[0], false);  // the last one leaves: off
  EXPECT_FALSE(typing.on());
  typing.setTakesPart(later, true);  // and nothing joins an ended round
  EXPECT_FALSE(typing.on());

  // Ended by closing its last pane (still held elsewhere, as a pane's workers
  // hold it for a while): nothing joins that round either.
  typing.switchOn(Panes{later});
  markClosed(*later);
  EXPECT_FALSE(typing.on());
  typing.setTakesPart(panes[0], true);
  EXPECT_FALSE(typing.on());

  const Panes fresh = makePanes({"Telnet", "Console"});
  typing.switchOn(fresh);
  EXPECT_EQ(typing.receivers(), fresh);
  typing.switchOn(Panes{panes[0], panes[2]});  // afresh: the taken-out pane is back
  EXPECT_EQ(typing.receivers(), Panes{panes[0]});
  EXPECT_FALSE(typing.takesPart(*fresh[0]));
}

}  // namespace
}  // namespace skarvell
