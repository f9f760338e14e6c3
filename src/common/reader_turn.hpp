#pragma once
// One turn for the work of every pane's reader in the process.
//
// In a flood into many panes at once, every reader is ready to work all the
// time. Were they all to work at once, the window's thread would be one of a
// dozen threads ready to run, and its messages would wait for a core; under
// Wine each socket read is also a request to its one server process, where
// the window's own calls then queue. So readers take turns, and the window's
// thread competes with one of them at a time. A turn is short and never
// waits for the peer: one non-blocking socket read (net/tcp_connection.cpp),
// or feeding one read's text to its pane's terminal (panes/output_pipeline.cpp).
// Readers that are not working sleep on the turn, and the fewer hand-overs a
// flood takes the better (each wakes a thread), so a turn covers a whole read.
#include <mutex>

namespace skarvell {

std::mutex& readerTurn();

}  // namespace skarvell
