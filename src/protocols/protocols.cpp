/*
 * Holds the table of protocol rows and finds rows by name, index or id. Names are compared
 * exactly, and isLocalLine and connectByName build on that lookup.
 */
#include "protocols/protocols.hpp"

#include <iterator>
#include <utility>

#include "engine/engine.hpp"

#include "connectors/serial_connector.hpp"
#include "connectors/ssh_connector.hpp"
#include "connectors/telnet_connector.hpp"
#include "ftp/ftp_session.hpp"

namespace skarvell {
namespace {

// Indexed by Protocol; the table test checks that every row sits at its id.
constexpr const ProtocolRow* rows[] = {&sshProtocol, &telnetProtocol, &ftpProtocol,
                                       &consoleProtocol};

}  // namespace

std::span<const ProtocolRow* const> protocolRows() { return rows; }

const ProtocolRow* findProtocol(std::string_view name) {
  for (const ProtocolRow* row : rows)
    if (row->name == name) return row;
  return nullptr;
}

const ProtocolRow* protocolAt(long long index) {
  const auto count = static_cast<long long>(std::size(rows));
  return index >= 0 && index < count ? rows[index] : nullptr;
}

// Unlike protocolAt this has no range check, so id must be one the table holds.
const ProtocolRow& protocolRow(Protocol id) { return *rows[protocolIndex(id)]; }

int protocolIndex(Protocol id) { return static_cast<int>(id); }

bool isLocalLine(std::string_view name) {
  const ProtocolRow* row = findProtocol(name);
  // An unknown name counts as not local.
  return row != nullptr && !row->networked;
}

void connectByName(Engine& engine, ConnConfig settings) {
  // The lookup must come before settings is moved away. For an unknown name, connect receives a
  // null row.
  const ProtocolRow* const row = findProtocol(settings.Protocol);
  engine.connect(std::move(settings), row);
}

}  // namespace skarvell
