#pragma once
// A small harness: runs a body repeatedly for about a second and reports the
// best throughput seen in MB/s.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace skarvell::bench {

template <class Body>
double bestMegabytesPerSecond(std::size_t bytesPerRun, Body body) {
  using Clock = std::chrono::steady_clock;
  double best = 0;
  const auto stop = Clock::now() + std::chrono::milliseconds(1000);
  do {
    const auto start = Clock::now();
    body();
    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    if (secs > 0) {
      const double mbps = static_cast<double>(bytesPerRun) / secs / 1e6;
      if (mbps > best) best = mbps;
    }
  } while (Clock::now() < stop);
  return best;
}

// The reference for a text filter: a plain byte-by-byte copy of the same
// bytes in the same 8 KiB reads, into a fresh string each. `sink` keeps the
// work from being optimised away.
inline double plainCopyMegabytesPerSecond(std::string_view data, std::size_t& sink) {
  return bestMegabytesPerSecond(data.size(), [&] {
    for (std::size_t off = 0; off < data.size(); off += 8192) {
      const std::string_view chunk = data.substr(off, 8192);
      std::string out;
      out.reserve(chunk.size());
      for (char c : chunk) out.push_back(c);
      sink += out.size();
    }
  });
}

}  // namespace skarvell::bench
