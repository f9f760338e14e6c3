#pragma once
// The serial console: a COM port set up by the system's mode command; typed
// keys go out as they are; a break holds the line in its break state for 300 ms.
#include <cstdint>

#include "engine/engine.hpp"
#include "engine/protocol.hpp"

namespace skarvell {

extern const ProtocolRow consoleProtocol;

// Opens the port, attaches it for the attempt `gen` and starts its reader.
void connectSerial(Engine& engine, std::int64_t gen, const ConnConfig& settings);

}  // namespace skarvell
