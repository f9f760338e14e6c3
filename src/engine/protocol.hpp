#pragma once
// One constant row per protocol: its names, its form defaults and the
// functions that connect, send typed input, resize and send a break. The engine reaches a
// protocol only through the row it was given, so adding a protocol is one
// row in its own module and one line in the list (protocols/protocols.cpp).
#include <cstdint>
#include <string_view>

#include "common/conn_config.hpp"
#include "common/error.hpp"

namespace skarvell {

class Engine;

// In the order of the form's protocol choice.
enum class Protocol { ssh, telnet, ftp, console };

// Writes typed input to the engine's stream; "not connected" without one.
Error sendToStream(Engine& engine, std::string_view text);
// Passes a new pane size on to the engine's stream.
void resizeStream(Engine& engine, int cols, int rows);
inline void resizeNothing(Engine&, int, int) {}
// Asks the engine's stream for a break; "not connected" without one.
Error breakStream(Engine& engine);

struct ProtocolRow {
  Protocol id;
  std::string_view name;         // as stored and as settings carry it; compared exactly
  std::string_view label;        // as the form's protocol choice shows it
  std::string_view defaultPort;  // the port (or baud rate) the form suggests
  bool networked;                // host and port name a network peer, not a local line
  // Runs inside the engine's connection task for the attempt `gen`.
  void (*connect)(Engine& engine, std::int64_t gen, const ConnConfig& settings);
  // What the pane's typed input becomes.
  Error (*send)(Engine& engine, std::string_view text) = sendToStream;
  // A new pane size in character cells.
  void (*resize)(Engine& engine, int cols, int rows) = resizeNothing;
  // Keys are edited into lines in the pane and each finished line is sent,
  // instead of every key going out as typed.
  bool editsLines = false;
  // Sends the peer a break signal; null for a protocol that has none (the
  // pane then offers none).
  Error (*sendBreak)(Engine& engine) = nullptr;
};

}  // namespace skarvell
