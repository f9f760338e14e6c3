#include "connectors/telnet_connector.hpp"

#include <array>

#include "common/task.hpp"
#include "common/text.hpp"
#include "connectors/telnet_filter.hpp"
#include "engine/engine.hpp"
#include "net/address.hpp"
#include "net/tcp_connection.hpp"

namespace skarvell {
namespace {

void telnetReader(std::shared_ptr<TcpConnection> conn, std::shared_ptr<Engine> engine,
                  std::int64_t gen) {
  telnetFilter filter;
  filter.reply = [conn](std::string_view answer) { return conn->Write(answer); };
  std::array<char, 8192> buffer;
  for (;;) {
    const IoResult r = conn->Read(buffer);
    // Bytes of a stale generation are neither parsed nor answered.
    if (r.count > 0 && engine->active(gen)) {
      const std::string data = filter.parse(std::string_view(buffer.data(), r.count));
      if (!data.empty()) engine->emitReceived(data);
    }
    if (r.err) break;
  }
  engine->ended(gen);
  if (engine->active(gen)) engine->emit(framed("[Telnet] Disconnected."));
  conn->Close();
}

}  // namespace

void connectTelnet(Engine& engine, std::int64_t gen, const ConnConfig& settings) {
  const std::string address = joinHostPort(settings.Host, settings.Port);
  auto dialed = TcpConnection::dial(address, engine.options().dialLimit);
  if (dialed.err) {
    engine.emit(framed("[Telnet] " + dialed.err.text()));
    return;
  }
  if (!engine.attach(gen, dialed.value)) return;
  engine.emit(framed("[Telnet] Connected (unencrypted)."));
  startTask([conn = dialed.value, self = engine.shared_from_this(), gen] {
    telnetReader(conn, self, gen);
  });
}

const ProtocolRow telnetProtocol{
    .id = Protocol::telnet,
    .name = "Telnet",
    .label = "Telnet",
    .defaultPort = "23",
    .networked = true,
    .connect = connectTelnet,
};

}  // namespace skarvell
