#pragma once
// A small harness: runs a body repeatedly for about a second and reports the
// best throughput seen in MB/s.
#include <chrono>
#include <cstdio>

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

}  // namespace skarvell::bench
