#pragma once
// FTP: our own client, driven by command lines typed into the pane. The
// logged-in client is the engine's connection like any other stream; writing
// a line to it queues the line on the session's command FIFO.
#include <cstdint>
#include <memory>

#include "engine/engine.hpp"
#include "engine/protocol.hpp"

namespace skarvell {

class ftpClient;

extern const ProtocolRow ftpProtocol;

// Dials, logs in and attaches the session for the attempt `gen`.
void connectFTP(Engine& engine, std::int64_t gen, const ConnConfig& settings);

// A finished command line for the attached session. Says so in the pane when
// nothing is attached (and fails with "not connected", as a key would) or
// when the FIFO is full.
Error sendFtpLine(Engine& engine, std::string_view line);

// The client of the engine's attached FTP session; null without one.
std::shared_ptr<ftpClient> attachedFtpClient(Engine& engine);

}  // namespace skarvell
