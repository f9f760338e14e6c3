#pragma once
// The list of the protocols the program offers, in the order of the form's
// protocol choice, and the look-ups that turn stored and chosen texts into
// rows. Stored texts stay texts; they become rows here, at the boundary.
#include <span>
#include <string_view>

#include "common/conn_config.hpp"
#include "engine/protocol.hpp"

namespace skarvell {

// Every row, SSH first: the index of a row is its item in the form's choice.
std::span<const ProtocolRow* const> protocolRows();

// The row whose stored name is exactly `name`; null for any other text.
const ProtocolRow* findProtocol(std::string_view name);
// The row at an item of the form's choice; null outside the list.
const ProtocolRow* protocolAt(long long index);
const ProtocolRow& protocolRow(Protocol id);
int protocolIndex(Protocol id);

// True for a name whose row talks to a local line, not a network peer (the
// host field then holds a COM port). Unknown names count as networked.
bool isLocalLine(std::string_view name);

// Connects the engine through the row of settings.Protocol (an unknown name
// is refused by the engine, as the stored text may be anything).
void connectByName(Engine& engine, ConnConfig settings);

}  // namespace skarvell
