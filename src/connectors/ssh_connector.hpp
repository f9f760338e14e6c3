#pragma once
// SSH: the system's OpenSSH client in a pseudo console; typed keys go out as
// they are and the pane's size follows the console.
#include <cstdint>

#include "engine/engine.hpp"
#include "engine/protocol.hpp"

namespace skarvell {

extern const ProtocolRow sshProtocol;

// Starts the client, attaches its session for the attempt `gen` and starts
// its reader (ssh_connector_win.cpp; elsewhere it only reports the need).
void connectSSH(Engine& engine, std::int64_t gen, const ConnConfig& settings);

}  // namespace skarvell
