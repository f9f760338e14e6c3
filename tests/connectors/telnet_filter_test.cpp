#include "connectors/telnet_filter.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace skarvell {
namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

struct FilterCase {
  const char* name;
  std::vector<std::string> chunks;  // fed one after another
  std::string data;                 // what reaches the pane
  std::vector<std::string> replies; // answers, each one write
};

class TelnetFilterTable : public ::testing::TestWithParam<FilterCase> {};
// Test names and failure reports show the case by its name, not its bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

TEST_P(TelnetFilterTable, RemovesCommandsAndAnswersOptions) {
  const FilterCase& c = GetParam();
  std::vector<std::string> replies;
  telnetFilter f;
  f.reply = [&](std::string_view b) {
    replies.emplace_back(b);
    return IoResult{b.size(), {}};
  };
  std::string data;
  for (const auto& chunk : c.chunks) {
    const std::string out = f.parse(chunk);
    EXPECT_LE(out.size(), chunk.size());
    data += out;
  }
  EXPECT_EQ(data, c.data);
  EXPECT_EQ(replies, c.replies);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetFilterTable,
    ::testing::Values(
        FilterCase{"DoEcho", {bytes({255, 253, 1})}, "", {bytes({255, 251, 1})}},
        FilterCase{"DoTerminalType", {bytes({255, 253, 24})}, "", {bytes({255, 252, 24})}},
        FilterCase{"WillSga", {bytes({255, 251, 3})}, "", {bytes({255, 253, 3})}},
        FilterCase{"WillOther", {bytes({255, 251, 31})}, "", {bytes({255, 254, 31})}},
        FilterCase{"WontAndDontUnanswered", {bytes({255, 252, 1, 255, 254, 1})}, "", {}},
        FilterCase{"EscapedIac", {bytes({65, 255, 255, 66})}, bytes({65, 255, 66}), {}},
        FilterCase{"Subnegotiation", {"a" + bytes({255, 250, 24, 1, 255, 240}) + "b"}, "ab", {}},
        FilterCase{"IacIacInsideSubnegotiation",
                   {bytes({255, 250, 24, 255, 255, 1, 255, 240}) + "x"}, "x", {}},
        FilterCase{"SplitAfterIac", {"a" + bytes({255}), bytes({253, 1}) + "b"}, "ab",
                   {bytes({255, 251, 1})}},
        FilterCase{"SplitAfterVerb", {bytes({255, 253}), bytes({3})}, "", {bytes({255, 251, 3})}},
        FilterCase{"SplitInsideSubnegotiation", {bytes({255, 250, 24}), bytes({1, 255}), bytes({240}) + "z"},
                   "z", {}},
        FilterCase{"NopAndGaVanish", {"a" + bytes({255, 241}) + "b" + bytes({255, 249})}, "ab", {}},
        FilterCase{"OnlyCommands", {bytes({255, 253, 1, 255, 251, 3, 255, 241})}, "",
                   {bytes({255, 251, 1}), bytes({255, 253, 3})}},
        FilterCase{"ControlBytesPassUnchanged", {std::string("\r\n\0\x1b[31m", 8)},
                   std::string("\r\n\0\x1b[31m", 8), {}},
        FilterCase{"RepeatedRequestAnsweredAgain", {bytes({255, 253, 1, 255, 253, 1})}, "",
                   {bytes({255, 251, 1}), bytes({255, 251, 1})}},
        FilterCase{"BusyboxOpening", {bytes({255, 253, 1, 255, 253, 31, 255, 251, 1, 255, 251, 3})}, "",
                   {bytes({255, 251, 1}), bytes({255, 252, 31}), bytes({255, 253, 1}),
                    bytes({255, 253, 3})}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TelnetFilter, EverySplitPointGivesTheSameResult) {
  const std::string stream = "ab" + bytes({255, 253, 1}) + "c" + bytes({255, 255}) +
                             bytes({255, 250, 5, 255, 255, 255, 240}) + "d" + bytes({255, 251, 24});
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    std::vector<std::string> replies;
    telnetFilter f;
    f.reply = [&](std::string_view b) {
      replies.emplace_back(b);
      return IoResult{};
    };
    std::string data = f.parse(stream.substr(0, cut));
    data += f.parse(stream.substr(cut));
    EXPECT_EQ(data, "abc" + bytes({255}) + "d") << "cut at " << cut;
    EXPECT_EQ(replies, (std::vector<std::string>{bytes({255, 251, 1}), bytes({255, 254, 24})}))
        << "cut at " << cut;
    EXPECT_EQ(f.state, 0);
  }
}

TEST(TelnetFilter, ReplyFailureIsIgnoredAndParsingGoesOn) {
  telnetFilter f;
  int calls = 0;
  f.reply = [&](std::string_view) {
    ++calls;
    return IoResult{0, Error("broken pipe")};
  };
  EXPECT_EQ(f.parse(bytes({255, 253, 1}) + "ok" + bytes({255, 253, 3})), "ok");
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace skarvell
