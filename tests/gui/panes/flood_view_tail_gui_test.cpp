// The view is a contiguous tail of the pane's text at every moment of a
// flood and after it: a peer on the Linux host (outside Wine, fast enough to
// keep the program busy) sends 1 GiB of numbered lines, then an end marker,
// and keeps the connection open. The view's end is read every 5 ms during
// the flood and for two seconds after the marker first showed.
//
// A reading starts anywhere in the view, so its first line may be cut at
// its start and is only compared with the end of the line before the next.
// Every later line must be the next numbered line, whole. Only the last line
// may be cut at its end, and only before the marker showed: the terminal's
// cursor row then holds the part of a line that has arrived. Once the marker
// showed, every reading ends with it, and the view's end never goes back to
// older lines.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host_stream_peer.hpp"
#include "pane_gui_rig.hpp"
#include "view_tail_reader.hpp"

namespace skarvell::gui {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long long lineBytes = 82;                       // 80 characters and CR LF
constexpr long long lineCount = (1LL << 30) / lineBytes;  // 1 GiB
constexpr auto markerLimit = 180s;                        // from the first byte
constexpr auto readEvery = 5ms;
constexpr auto readAfter = 2s;  // after the marker first showed
const std::string marker = "end of the flood";

std::string floodLine(long long n) {
  char text[96];
  std::snprintf(text, sizeof text, "flood line %08lld the quick brown fox jumps over the lazy dog 0123456789abcdef", n);
  return text;
}

// The flood as the peer writes it (perl: fast enough not to be what the
// program waits on), then the marker; the connection stays open.
std::string sender() {
  return "perl -e 'my $b = \"\"; for my $i (0.." + std::to_string(lineCount - 1) +
         ") { $b .= sprintf(\"flood line %08d the quick brown fox jumps over the lazy dog 0123456789abcdef\\r\\n\", "
         "$i); if (length($b) >= 131072) { print $b; $b = \"\"; } } print $b, \"" + marker + "\\r\\n\";'; "
         "read x < done";
}

// The number of a flood line (whole or cut after its number), or -1.
long long numberOf(std::string_view line) {
  if (line.size() < 19 || line.substr(0, 11) != "flood line ") return -1;
  long long n = 0;
  for (char c : line.substr(11, 8)) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool startsOf(std::string_view whole, std::string_view part) { return whole.substr(0, part.size()) == part; }

// Checks each reading against the flood and against the readings before.
class TailChecker {
public:
  bool markerShown() const { return markerSeen; }

  // What is wrong with this reading of the view's end; empty when nothing.
  std::string problemIn(std::string_view reading) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < reading.size(); ++i) {
      if (reading[i] == '\r' || reading[i] == '\n') {
        if (reading[i] == '\r' && i + 1 < reading.size() && reading[i + 1] == '\n') ++i;
        lines.emplace_back();
      } else {
        lines.back().push_back(reading[i]);
      }
    }
    // The cursor's cell past the text is a blank of its own on the last row.
    if (!lines.empty() && lines.back().ends_with(' ')) lines.back().pop_back();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();  // the cursor's empty row
    if (lines.size() < 2) return {};  // nothing whole to judge

    long long previous = -1;  // the last whole flood line of this reading
    bool markerLast = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const bool last = i + 1 == lines.size();
      if (line == marker) {
        const bool afterTheLast = previous == lineCount - 1 ||
                                  (previous < 0 && i == 1 && floodLine(lineCount - 1).ends_with(lines[0]));
        if (!afterTheLast) return "the marker after line " + std::to_string(previous);
        if (!last) return "a line after the marker: \"" + lines[i + 1] + "\"";
        markerLast = true;
        break;
      }
      const long long n = numberOf(line);
      const bool floodPart = !line.empty() && (n >= 0 || startsOf("flood line ", line.substr(0, 11)));
      if (!floodPart) {
        // The program's own lines (and blank rows) stand before the flood's
        // first line only.
        if (previous >= 0)
          return "a line that is not the flood's (\"" + line + "\") after line " + std::to_string(previous);
        continue;
      }
      if (n >= 0 && line == floodLine(n)) {
        if (previous >= 0 && n != previous + 1)
          return "line " + std::to_string(n) + " after line " + std::to_string(previous);
        if (previous < 0 && i == 1 && lines[0].size() > 0 && n > 0 && !floodLine(n - 1).ends_with(lines[0]))
          return "line " + std::to_string(n) + " after \"" + lines[0] + "\"";
        previous = n;
        continue;
      }
      // A line cut at its end: the row the flood is writing, nowhere else.
      if (!last || markerSeen || (n >= 0 && !startsOf(floodLine(n), line)))
        return "a cut line \"" + line + "\"";
      if (n >= 0 && previous >= 0 && n != previous + 1)
        return "cut line " + std::to_string(n) + " after line " + std::to_string(previous);
    }
    if (markerSeen && !markerLast) return "the marker is gone";
    const long long end = markerLast ? lineCount : previous;
    if (end >= 0 && end < newest)
      return "the view's end went back from line " + std::to_string(newest) + " to line " + std::to_string(end);
    newest = std::max(newest, end);
    markerSeen = markerSeen || markerLast;
    return {};
  }

private:
  bool markerSeen = false;
  long long newest = -1;
};

// The reading's end, line ends shown as |, for a failure message.
std::string endOf(const std::string& reading) {
  std::string end = reading.substr(reading.size() - std::min<std::size_t>(reading.size(), 300));
  for (char& c : end) c = c == '\r' || c == '\n' ? '|' : c;
  return end;
}

TEST(FloodViewTail, EveryReadingDuringAndAfterAFloodIsAWholeTailAndTheEndStays) {
  HostStreamPeer peer;
  if (!peer.why().empty()) GTEST_SKIP() << peer.why();
  ASSERT_TRUE(peer.listen(sender())) << peer.why();
  PaneRig rig;
  ASSERT_TRUE(rig.ready());
  // Wide enough that no flood line wraps.
  ASSERT_TRUE(rig.program().resizeClient(1280, 800) || rig.program().resizeClient(1280, 800));
  ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(peer.port()))) << rig.lastMessage();
  ASSERT_TRUE(rig.waitForText(0, "[Telnet] Connected (unencrypted).")) << rig.paneText(0);
  ASSERT_TRUE(waitUntil([&] { return peer.connected(); }, 10s));
  HWND view = rig.view(0);
  const ViewTailReader reader(rig.program().mainWindow());
  ASSERT_TRUE(reader.ready()) << GetLastError();

  ASSERT_TRUE(peer.go());
  const Clock::time_point start = *peer.started();
  TailChecker checker;
  int readings = 0, bad = 0;
  Clock::time_point markerAt{};
  for (Clock::time_point next = Clock::now(); Clock::now() - start < markerLimit; next += readEvery) {
    std::this_thread::sleep_until(next);
    if (checker.markerShown() && Clock::now() - markerAt > readAfter) break;
    // Every reading counts, also while the program holds the view undrawn:
    // what a screen reader or a copy takes from it must be whole too.
    const std::string reading = reader.tail(view, 3000);
    if (reading.empty()) continue;
    ++readings;
    const bool markerBefore = checker.markerShown();
    const std::string problem = checker.problemIn(reading);
    if (!markerBefore && checker.markerShown()) markerAt = Clock::now();
    if (!problem.empty() && ++bad <= 3)
      ADD_FAILURE() << "reading " << readings << ", "
                    << std::chrono::duration<double>(Clock::now() - start).count() << " s after the first byte"
                    << (markerBefore ? " (after the marker showed)" : "") << ": " << problem << "\nit ends \""
                    << endOf(reading) << "\"";
  }
  EXPECT_TRUE(checker.markerShown()) << "the marker did not show within the limit; the view ends \""
                                     << endOf(reader.tail(view, 3000)) << "\"";
  EXPECT_EQ(bad, 0) << bad << " of " << readings << " readings were not a whole tail of the flood";
  std::printf("%d readings; the marker showed %.2f s after the first byte\n", readings,
              checker.markerShown() ? std::chrono::duration<double>(markerAt - start).count() : 0.0);
}

}  // namespace
}  // namespace skarvell::gui
