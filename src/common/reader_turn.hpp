#pragma once
// One turn for the work of every pane's reader in the process, and the
// window's thread first.
//
// In a flood into many panes at once, every reader is ready to work all the
// time. Were they all to work at once, the window's thread would be one of a
// dozen threads ready to run, and its messages would wait for a core; under
// Wine each socket read is also a request to its one server process, where
// the window's own calls then queue. So readers take turns, and the window's
// thread competes with one of them at a time. A turn is short and never
// waits for the peer: one non-blocking socket read (net/tcp_connection.cpp),
// or feeding one read's text to its pane's terminal (panes/output_pipeline.cpp).
//
// Turns are given in the order they were asked for, so that every pane of a
// flood moves on alike; a reader that just had one would otherwise often
// take the next as well, before a sleeping one wakes.
//
// A reader given its turn first lets the window's thread finish the message
// it is handling (waiting a few milliseconds at most, and not at all for a
// message that has run long already). Windows runs that
// thread ahead of busier ones by itself, but Wine gives thread priorities no
// effect on its host: there, a message of the window's would take as long as
// the machine's busy cores make it, and the user's input waits behind it.
#include <chrono>
#include <cstddef>

namespace skarvell {

// Holds the turn for its lifetime. On the window's thread (a line of the
// program's, a key's echo) it goes ahead of the readers waiting, and does
// not wait for the window.
class ReaderTurn {
public:
  ReaderTurn();
  ~ReaderTurn();
  ReaderTurn(const ReaderTurn&) = delete;
  ReaderTurn& operator=(const ReaderTurn&) = delete;
};

// How many readers wait for a turn now.
std::size_t readersWaiting();

// Marks the window's thread at work on a message for its lifetime (nested
// marks count once); the first mark makes its thread the window's thread.
// The window's thread only.
class WindowAtWork {
public:
  WindowAtWork();
  ~WindowAtWork();
  WindowAtWork(const WindowAtWork&) = delete;
  WindowAtWork& operator=(const WindowAtWork&) = delete;
};

// How long a reader given its turn waits at most for the window's thread.
inline constexpr std::chrono::milliseconds windowFirstAtMost{4};
// A message of the window's that has run this long is not waited for at all.
inline constexpr std::chrono::milliseconds windowMessageTakenAsLong{50};

}  // namespace skarvell
