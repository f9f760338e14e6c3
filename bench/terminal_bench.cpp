// Throughput of the pane's terminal beside libvterm (with its screen layer, as
// a real user of it has it: damage merged by scroll, flushed after each read,
// scrolled-off lines handed out) on four streams made in memory, fed at 80x24
// in 8 KiB reads as a connection's reader hands them over: plain text lines,
// an `ls --color`-like listing, a full-screen program redrawing every row, and
// a flood changing colour on every character (the worst case for the runs a
// row keeps its renditions in). Both keep every cell's rendition, and the
// history lines ours hands out carry them as style marks.
// Native builds only; figures, never a pass or fail.
#include <vterm.h>

#include <time.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "terminal/terminal.hpp"

namespace {

constexpr int kCols = 80;
constexpr int kRows = 24;
constexpr std::size_t kStreamBytes = 24u << 20;
// libvterm is measured on the start of each stream: it runs some ten times
// slower, and a few MB give it a steady rate within the time a run may take.
constexpr std::size_t kReferenceBytes = 4u << 20;
constexpr std::size_t kRead = 8192;

std::string plainLines() {
  std::string s;
  s.reserve(kStreamBytes + 100);
  for (unsigned n = 0; s.size() < kStreamBytes; ++n) {
    std::string line = "line " + std::to_string(n) + " ";
    line.resize(80, static_cast<char>('a' + n % 26));
    s += line;
    s += "\r\n";
  }
  return s;
}

std::string colouredListing() {
  static constexpr const char* kColours[] = {"01;34", "01;32", "01;36", "00", "01;31", "40;33;01"};
  static constexpr const char* kNames[] = {"bin", "build.sh", "lib64", "README.md", "archive.tar.gz", "dev",
                                           "notes.txt", "src", "a.out", "Makefile"};
  std::string s;
  s.reserve(kStreamBytes + 200);
  unsigned seed = 1;
  while (s.size() < kStreamBytes) {
    const unsigned perLine = 1 + seed % 4;
    for (unsigned i = 0; i < perLine; ++i) {
      seed = seed * 1664525u + 1013904223u;
      s += "\x1b[0m\x1b[";
      s += kColours[(seed >> 8) % 6];
      s += 'm';
      s += kNames[(seed >> 16) % 10];
      s += "\x1b[0m  ";
    }
    s += "\r\n";
  }
  return s;
}

std::string fullScreenRedraws() {
  std::string s;
  s.reserve(kStreamBytes + 4096);
  for (unsigned frame = 0; s.size() < kStreamBytes; ++frame) {
    for (int row = 1; row <= kRows; ++row) {
      s += "\x1b[" + std::to_string(row) + ";1H";
      if (row == kRows) s += "\x1b[7m";
      std::string text = "frame " + std::to_string(frame) + " row " + std::to_string(row) + " ";
      text.resize(60 + (frame + static_cast<unsigned>(row)) % 19, static_cast<char>('A' + (frame + row) % 26));
      s += text;
      if (row == kRows) s += "\x1b[0m";
      s += "\x1b[K";
    }
  }
  return s;
}

std::string colourEveryCharacter() {
  std::string s;
  s.reserve(kStreamBytes + 200);
  for (unsigned n = 0; s.size() < kStreamBytes; ++n) {
    for (unsigned c = 0; c < 80; ++c) {
      s += "\x1b[38;5;" + std::to_string((n + c) % 256) + "m";
      s += static_cast<char>('!' + (n + c) % 90);
    }
    s += "\x1b[0m\r\n";
  }
  return s;
}

class CountingEvents final : public skarvell::TerminalEvents {
public:
  void historyLine(std::string_view) override { ++lines; }
  void cleared() override {}
  void answer(std::string_view) override {}
  long lines = 0;
};

int countPushedLine(int, const VTermScreenCell*, void* user) {
  ++*static_cast<long*>(user);
  return 1;
}

// The feeding thread's own CPU time: a machine busy with other work (a CI
// run's builds) stretches the wall clock, not this.
double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

template <class Feed>
double megabytesPerSecond(std::string_view data, Feed feed) {
  const double start = threadSeconds();
  for (std::size_t off = 0; off < data.size(); off += kRead) feed(data.substr(off, kRead));
  const double secs = threadSeconds() - start;
  return secs > 0 ? static_cast<double>(data.size()) / secs / 1e6 : 0;
}

double ours(std::string_view data, long& lines) {
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    CountingEvents events;
    skarvell::Terminal t(kCols, kRows, events);
    const double mbps = megabytesPerSecond(data, [&](std::string_view chunk) { t.feed(chunk); });
    if (mbps > best) best = mbps;
    lines = events.lines;
  }
  return best;
}

double libvterm(std::string_view data, long& lines) {
  VTerm* vt = vterm_new(kRows, kCols);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  VTermScreenCallbacks callbacks{};
  callbacks.sb_pushline = countPushedLine;
  lines = 0;
  vterm_screen_set_callbacks(screen, &callbacks, &lines);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
  vterm_screen_reset(screen, 1);
  const double mbps = megabytesPerSecond(data, [&](std::string_view chunk) {
    vterm_input_write(vt, chunk.data(), chunk.size());
    vterm_screen_flush_damage(screen);
  });
  vterm_free(vt);
  return mbps;
}

}  // namespace

int main() {
  struct Stream {
    const char* name;
    std::string data;
    double target;
  };
  const Stream streams[] = {
      {"plain 80-column lines", plainLines(), 1000},
      {"ls --color-like listing", colouredListing(), 400},
      {"full-screen redraw", fullScreenRedraws(), 100},
      {"colour on every character", colourEveryCharacter(), 0},
  };
  std::printf("terminal feed, MB per CPU second: %dx%d, %zu KiB reads; ours on %zu MB, libvterm on the first %zu MB\n",
              kCols,
              kRows, kRead / 1024, kStreamBytes >> 20, kReferenceBytes >> 20);
  std::printf("%-26s %9s %9s %7s %-13s %9s %9s\n", "stream", "ours", "libvterm", "ratio", "target (ours)",
              "our lines", "its lines");
  for (const Stream& s : streams) {
    long ourLines = 0;
    long theirLines = 0;
    const double a = ours(s.data, ourLines);
    const double b = libvterm(std::string_view(s.data).substr(0, kReferenceBytes), theirLines);
    if (s.target > 0) {
      std::printf("%-26s %9.0f %9.0f %6.1fx %5s%-5.0f %-6s %9ld %9ld\n", s.name, a, b, b > 0 ? a / b : 0, ">=",
                  s.target, a >= s.target ? "met" : "MISSED", ourLines, theirLines);
    } else {
      std::printf("%-26s %9.0f %9.0f %6.1fx %-13s %9ld %9ld\n", s.name, a, b, b > 0 ? a / b : 0, "-", ourLines,
                  theirLines);
    }
  }
  return 0;
}
