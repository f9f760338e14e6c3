// Throughput of the pane output's cleaning (the display filter and the UTF-8
// repair) on plain 80-column text and on coloured shell output, in the reads
// a connection reader makes, beside a plain byte-copy loop over the same bytes.
#include <cstdio>
#include <string>

#include "bench_timer.hpp"
#include "panes/output_text.hpp"
#include "panes/terminal_filter.hpp"

namespace {

std::string lines(bool coloured) {
  std::string out;
  for (int n = 0; out.size() < (8u << 20); ++n) {
    std::string line = (coloured ? "\x1b[01;34mdir" + std::to_string(n) + "\x1b[0m " : "line " + std::to_string(n) + " ");
    line.resize(78, static_cast<char>('a' + n % 26));
    out += line + "\r\n";
  }
  return out;
}

}  // namespace

int main() {
  using skarvell::bench::bestMegabytesPerSecond;
  std::size_t sink = 0;
  for (const bool coloured : {false, true}) {
    const std::string data = lines(coloured);
    const double clean = bestMegabytesPerSecond(data.size(), [&] {
      int state = 0;
      for (std::size_t off = 0; off < data.size(); off += 8192)
        sink += skarvell::sanitizeTerminal(state, std::string_view(data).substr(off, 8192)).text.size();
    });
    const double repair = bestMegabytesPerSecond(data.size(), [&] {
      std::string out, carry;
      for (std::size_t off = 0; off < data.size(); off += 8192) {
        out.clear();
        skarvell::appendValidUtf8(out, carry, std::string_view(data).substr(off, 8192));
        sink += out.size();
      }
    });
    const double copy = skarvell::bench::plainCopyMegabytesPerSecond(data, sink);
    std::printf("output cleaning, %s text: sanitizeTerminal %.0f MB/s, UTF-8 repair %.0f MB/s; plain byte copy "
                "%.0f MB/s (sink %zu)\n",
                coloured ? "coloured" : "plain", clean, repair, copy, sink % 7);
  }
  return 0;
}
