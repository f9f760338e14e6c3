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
  if (engine->active(gen)) engine->emit(framed("[Telnet] Disconnected."));
  conn->Close();
}

}  // namespace

void Engine::connectTelnet(std::int64_t gen, const ConnConfig& settings) {
  const std::string address = joinHostPort(settings.Host, settings.Port);
  auto dialed = TcpConnection::dial(address, options().dialLimit);
  if (dialed.err) {
    emit(framed("[Telnet] " + dialed.err.text()));
    return;
  }
  if (!attach(gen, dialed.value, nullptr)) return;
  emit(framed("[Telnet] Connected (unencrypted)."));
  startTask([conn = dialed.value, self = shared_from_this(), gen] {
    telnetReader(conn, self, gen);
  });
}

}  // namespace skarvell
