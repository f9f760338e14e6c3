/*
 * Feeds bytes straight into telnetFilter, with no socket, and checks both of its outputs: the
 * plain text that parse returns and the answers it hands to the reply callback. A filter keeps its
 * state between calls, so each case starts with a new one, sets reply first and then parses. The
 * NAWS tests add resize, which sends through the same callback and may run on another thread than
 * parse.
 */
#include "connectors/telnet_filter.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace skarvell {
namespace {

// Takes ints because 255 in a braced list of char would be a narrowing error where char is signed;
// zero bytes survive too.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

const std::string xtermIs = bytes({255, 250, 24, 0}) + "XTERM" + bytes({255, 240});

// One conversation with the filter. Where chunks are cut matters, since a command may be split
// between two, and so does the grouping of replies: two answers merged into one write would fail
// the comparison.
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
    // Output cannot outgrow its input even with a byte held over: a chunk ending in 255 yields
    // nothing for it, and a 255 opening the next one completes the pair and yields a single byte.
    EXPECT_LE(out.size(), chunk.size());
    data += out;
  }
  EXPECT_EQ(data, c.data);
  EXPECT_EQ(replies, c.replies);
}

// A request is 255, a verb and an option. Answers depend on what was agreed before. In
// DontAfterDoTurnsOffOnce, DO is accepted, the first DONT is confirmed, the second changes nothing
// and stays unanswered, and a new DO is accepted again: four requests, three answers. Refusals
// leave no state, so DoOtherRefusedEveryTime gets two. The terminal type is sent only while
// agreed, and only for a subnegotiation whose body after the option is exactly the byte 1.
// ControlBytesPassUnchanged gives its length, 8, because the text contains a null that would
// otherwise end it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetFilterTable,
    ::testing::Values(
        FilterCase{"DoEcho", {bytes({255, 253, 1})}, "", {bytes({255, 251, 1})}},
        FilterCase{"DoTerminalType", {bytes({255, 253, 24})}, "", {bytes({255, 251, 24})}},
        FilterCase{"DoNawsSendsWillAndSizeInOneWrite", {bytes({255, 253, 31})}, "",
                   {bytes({255, 251, 31, 255, 250, 31, 0, 0, 0, 0, 255, 240})}},
        FilterCase{"DoOtherRefusedEveryTime", {bytes({255, 253, 5, 255, 253, 5})}, "",
                   {bytes({255, 252, 5}), bytes({255, 252, 5})}},
        FilterCase{"DontWhileOffUnanswered", {bytes({255, 254, 24, 255, 254, 31, 255, 254, 3})}, "", {}},
        FilterCase{"DontAfterDoTurnsOffOnce",
                   {bytes({255, 253, 24, 255, 254, 24, 255, 254, 24, 255, 253, 24})}, "",
                   {bytes({255, 251, 24}), bytes({255, 252, 24}), bytes({255, 251, 24})}},
        FilterCase{"WontAfterWillTurnsOffOnce", {bytes({255, 251, 1, 255, 252, 1, 255, 252, 1})}, "",
                   {bytes({255, 253, 1}), bytes({255, 254, 1})}},
        FilterCase{"WillTerminalTypeRefused", {bytes({255, 251, 24})}, "", {bytes({255, 254, 24})}},
        FilterCase{"RepeatedDoNawsAnsweredOnce",
                   {bytes({255, 253, 31, 255, 253, 31}), bytes({255, 253, 31})}, "",
                   {bytes({255, 251, 31, 255, 250, 31, 0, 0, 0, 0, 255, 240})}},
        FilterCase{"TerminalTypeSend", {bytes({255, 253, 24}), bytes({255, 250, 24, 1, 255, 240}) + "p"},
                   "p", {bytes({255, 251, 24}), xtermIs}},
        FilterCase{"TerminalTypeSendRepeatedAnsweredEachTime",
                   {bytes({255, 253, 24, 255, 250, 24, 1, 255, 240, 255, 250, 24, 1, 255, 240})}, "",
                   {bytes({255, 251, 24}), xtermIs, xtermIs}},
        FilterCase{"TerminalTypeSendBeforeAgreementIgnored",
                   {bytes({255, 250, 24, 1, 255, 240, 255, 253, 24})}, "", {bytes({255, 251, 24})}},
        FilterCase{"TerminalTypeSendAfterDontIgnored",
                   {bytes({255, 253, 24, 255, 254, 24, 255, 250, 24, 1, 255, 240})}, "",
                   {bytes({255, 251, 24}), bytes({255, 252, 24})}},
        FilterCase{"MalformedTerminalTypeSubnegotiationsIgnored",
                   {bytes({255, 253, 24, 255, 250, 24, 255, 240, 255, 250, 24, 0, 255, 240,
                           255, 250, 24, 1, 1, 255, 240, 255, 250, 24, 1, 255, 255, 255, 240})},
                   "", {bytes({255, 251, 24})}},
        FilterCase{"TerminalTypeSendSplitAcrossChunks",
                   {bytes({255, 253, 24, 255, 250}), bytes({24}), bytes({1, 255}), bytes({240}) + "q"},
                   "q", {bytes({255, 251, 24}), xtermIs}},
        FilterCase{"SubnegotiationForOtherOptionIgnored",
                   {bytes({255, 253, 31, 255, 250, 31, 1, 255, 240, 255, 250, 99, 1, 255, 240}) + "r"},
                   "r", {bytes({255, 251, 31, 255, 250, 31, 0, 0, 0, 0, 255, 240})}},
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
        FilterCase{"RepeatedRequestAnsweredOnce",
                   {bytes({255, 253, 1, 255, 253, 1, 255, 251, 3, 255, 251, 3})}, "",
                   {bytes({255, 251, 1}), bytes({255, 253, 3})}},
        FilterCase{"BusyboxOpening", {bytes({255, 253, 1, 255, 253, 31, 255, 251, 1, 255, 251, 3})}, "",
                   {bytes({255, 251, 1}), bytes({255, 251, 31, 255, 250, 31, 0, 0, 0, 0, 255, 240}),
                    bytes({255, 253, 1}), bytes({255, 253, 3})}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TelnetFilter, EverySplitPointGivesTheSameResult) {
  // Covers each kind of sequence: requests, an escaped 255 in the text, and a subnegotiation with
  // an escaped 255 inside. In 255, 255, 255, 240 the first two bytes are a pair, so only the last
  // two close the subnegotiation.
  const std::string stream = "ab" + bytes({255, 253, 1}) + "c" + bytes({255, 255}) +
                             bytes({255, 250, 5, 255, 255, 255, 240}) + "d" + bytes({255, 251, 24});
  // The stream has 19 bytes, which makes 20 cuts; at the first and the last one, one of the two
  // chunks is empty.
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
    // Zero is the state outside any sequence: nothing is left half read, wherever the cut fell.
    EXPECT_EQ(f.state, 0);
  }
}

TEST(TelnetFilter, ReplyFailureIsIgnoredAndParsingGoesOn) {
  telnetFilter f;
  int calls = 0;
  f.reply = [&](std::string_view) {
    ++calls;
    // Both requests are still answered and "ok" still comes out, so a failed write neither stops
    // the parser nor loses text. A broken connection is left for others to notice.
    return IoResult{0, Error("broken pipe")};
  };
  EXPECT_EQ(f.parse(bytes({255, 253, 1}) + "ok" + bytes({255, 253, 3})), "ok");
  EXPECT_EQ(calls, 2);
}

// A filter whose answers are kept, one entry per write.
struct Recorded {
  // The callback holds this, so the object must stay where it was built; the mutex member already
  // rules out copies and moves. The lock is needed because parse and resize can both send, from
  // different threads.
  Recorded() {
    f.reply = [this](std::string_view b) {
      std::lock_guard lock(mu);
      replies.emplace_back(b);
      return IoResult{b.size(), {}};
    };
  }
  // Empties the list as well, so each check sees only the writes since the one before.
  std::vector<std::string> taken() {
    std::lock_guard lock(mu);
    return std::exchange(replies, {});
  }
  telnetFilter f;
  std::mutex mu;
  std::vector<std::string> replies;
};

const std::string doNaws = bytes({255, 253, 31});
const std::string willNaws = bytes({255, 251, 31});

TEST(TelnetNaws, SizeBeforeAgreementIsKeptAndSentWithWill) {
  Recorded r;
  r.f.resize(100, 40);
  // Replaces the 100 by 40 kept before: only the latest size goes out, in the same write as the
  // WILL.
  r.f.resize(132, 43);
  EXPECT_TRUE(r.taken().empty());
  r.f.parse(doNaws);
  EXPECT_EQ(r.taken(), (std::vector<std::string>{willNaws + bytes({255, 250, 31, 0, 132, 0, 43, 255, 240})}));
}

TEST(TelnetNaws, ResizeWhileAgreedSendsEachChangeOnly) {
  Recorded r;
  r.f.resize(80, 24);
  r.f.parse(doNaws);
  // Drops the opening answer, which carried 80 by 24, so that the list below starts with the
  // changes.
  r.taken();
  r.f.resize(80, 24);  // unchanged: nothing new to tell
  r.f.resize(81, 24);
  // Sizes go out as two bytes, high one first: 300 is 1 * 256 + 44, hence 1, 44 below.
  r.f.resize(300, 2);
  EXPECT_EQ(r.taken(), (std::vector<std::string>{bytes({255, 250, 31, 0, 81, 0, 24, 255, 240}),
                                                 bytes({255, 250, 31, 1, 44, 0, 2, 255, 240})}));
  r.f.parse(bytes({255, 254, 31}));
  EXPECT_EQ(r.taken(), (std::vector<std::string>{bytes({255, 252, 31})}));
  r.f.resize(90, 30);  // NAWS is off again: kept, not sent
  EXPECT_TRUE(r.taken().empty());
  r.f.parse(doNaws);
  EXPECT_EQ(r.taken(), (std::vector<std::string>{willNaws + bytes({255, 250, 31, 0, 90, 0, 30, 255, 240})}));
}

// A value byte of 255 reads as IAC unless doubled; sizes beyond 16 bits or
// below zero are clamped rather than wrapped.
TEST(TelnetNaws, ValueBytesOf255AreDoubledAndSizesClamped) {
  // 0x1ff splits into 1 and 255, and 255 splits into 0 and 255; each 255 is then doubled, which
  // makes six value bytes out of four.
  EXPECT_EQ(nawsMessage(255, 0x1ff), bytes({255, 250, 31, 0, 255, 255, 1, 255, 255, 255, 240}));
  EXPECT_EQ(nawsMessage(0xff00, 7), bytes({255, 250, 31, 255, 255, 0, 0, 7, 255, 240}));
  // 70000 becomes 65535, both of whose bytes are 255 and get doubled; wrapping would have given
  // 4464. The -3 becomes 0.
  EXPECT_EQ(nawsMessage(70000, -3),
            bytes({255, 250, 31, 255, 255, 255, 255, 0, 0, 255, 240}));
  Recorded r;
  r.f.parse(doNaws);
  r.taken();
  r.f.resize(255, 24);
  EXPECT_EQ(r.taken(), (std::vector<std::string>{bytes({255, 250, 31, 0, 255, 255, 0, 24, 255, 240})}));
}

// The reader agrees NAWS while the pane is being resized on another thread:
// whatever the order, the server's last size is the pane's last size, and
// no size goes out before WILL NAWS. Under ThreadSanitizer this also shows
// the shared state is guarded.
TEST(TelnetNaws, ResizeRacingTheAgreementEndsWithTheLatestSize) {
  // How the two threads interleave differs from run to run, so the race is repeated with a new
  // filter each time.
  for (int round = 0; round < 50; ++round) {
    Recorded r;
    std::thread resizer([&] {
      for (int i = 1; i <= 40; ++i) r.f.resize(80 + i, 24 + i);
    });
    r.f.parse(doNaws);
    // All resizes must be over before the list is taken, or the last write might be missing from
    // it.
    resizer.join();
    const std::vector<std::string> got = r.taken();
    // Fatal on purpose: front and back of an empty vector are undefined.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().substr(0, 3), willNaws) << "round " << round;
    // The last resize is 80 + 40 by 24 + 40, or 120 by 64. Its message is 9 bytes long, and
    // comparing only the tail accepts it both as a write of its own and behind the WILL.
    EXPECT_EQ(got.back().substr(got.back().size() - 9), bytes({255, 250, 31, 0, 120, 0, 64, 255, 240}))
        << "round " << round;
  }
}

}  // namespace
}  // namespace skarvell
