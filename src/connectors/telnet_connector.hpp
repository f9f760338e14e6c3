#pragma once
// Telnet: our own client on a TCP connection, its negotiation answered by
// the telnet filter; typed keys go out as they are. The pane's size reaches
// the server through NAWS: the settings' size at connect, then every resize.
// A break goes out as IAC BRK.
#include <cstdint>

#include "engine/engine.hpp"
#include "engine/protocol.hpp"

namespace skarvell {

extern const ProtocolRow telnetProtocol;

// Dials, attaches the connection for the attempt `gen` and starts its reader.
void connectTelnet(Engine& engine, std::int64_t gen, const ConnConfig& settings);

}  // namespace skarvell
