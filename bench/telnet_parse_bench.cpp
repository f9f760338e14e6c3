// Throughput of the Telnet filter on mixed data, beside a plain byte-copy loop.
// The filter runs as the reader runs it: over each read where it lies, in one
// buffer kept for the connection (the copy into it stands in for the read).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_timer.hpp"
#include "connectors/telnet_filter.hpp"

int main() {
  // Mostly text with shell colour sequences, an option request every 2 KB and
  // an escaped 255 now and then, in reads of 1 MiB as the reader makes them.
  std::string data;
  unsigned seed = 7;
  while (data.size() < (8u << 20)) {
    seed = seed * 1664525u + 1013904223u;
    const unsigned r = seed >> 24;
    if (r < 2) data += "\xff\xfd\x01";
    else if (r < 4) data += "\xff\xff";
    else if (r < 20) data += "\x1b[01;34m";
    else data.push_back(static_cast<char>(' ' + (r % 90)));
  }
  constexpr std::size_t readSize = 1 << 20;
  std::vector<char> buffer(readSize);
  auto filterReads = [&](skarvell::telnetFilter& f, const std::string& stream) {
    std::size_t kept = 0;
    for (std::size_t off = 0; off < stream.size(); off += readSize) {
      const std::size_t n = std::min(readSize, stream.size() - off);
      std::memcpy(buffer.data(), stream.data() + off, n);
      kept += f.parseInPlace(buffer.data(), n);
    }
    return kept;
  };
  std::size_t sink = 0;
  const double parse = skarvell::bench::bestMegabytesPerSecond(data.size(), [&] {
    skarvell::telnetFilter f;
    f.reply = [](std::string_view b) { return skarvell::IoResult{b.size(), {}}; };
    sink += filterReads(f, data);
  });
  const double copy = skarvell::bench::plainCopyMegabytesPerSecond(data, sink);
  std::printf("telnet parse: %.0f MB/s; plain byte copy: %.0f MB/s; ratio %.2f (sink %zu)\n", parse,
              copy, copy / parse, sink % 7);

  // Plain 80-column text without any command, the bulk of a flood.
  std::string plain;
  for (int n = 0; plain.size() < (8u << 20); ++n) {
    std::string line = "line " + std::to_string(n) + " ";
    line.resize(78, static_cast<char>('a' + n % 26));
    plain += line + "\r\n";
  }
  const double plainParse = skarvell::bench::bestMegabytesPerSecond(plain.size(), [&] {
    skarvell::telnetFilter f;
    sink += filterReads(f, plain);
  });
  std::printf("telnet parse of plain text: %.0f MB/s (sink %zu)\n", plainParse, sink % 7);
  return 0;
}
