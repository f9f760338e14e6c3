#include "connectors/telnet_connector.hpp"

#include <vector>

#include "common/task.hpp"
#include "common/text.hpp"
#include "connectors/telnet_filter.hpp"
#include "engine/engine.hpp"
#include "net/address.hpp"
#include "net/tcp_connection.hpp"

namespace skarvell {
namespace {

// The connection as the engine holds it: the TCP stream, plus the filter's
// negotiation, so that the pane's resizes (engine resize, on the resize
// worker) reach the filter that the reader is parsing with.
class TelnetStream final : public ByteStream {
public:
  TelnetStream(std::shared_ptr<TcpConnection> tcp, int cols, int rows) : conn(std::move(tcp)) {
    filter.reply = [c = conn](std::string_view answer) { return c->Write(answer); };
    filter.resize(cols, rows);
  }
  IoResult Read(std::span<char> buf) override { return conn->Read(buf); }
  IoResult Write(std::string_view data) override { return conn->Write(data); }
  Error Close() override { return conn->Close(); }
  Error Resize(int cols, int rows) override {
    filter.resize(cols, rows);
    return {};
  }
  // Typed keys go out through Write as they are; the break is a command, so
  // it goes through the filter, which writes IAC BRK unescaped and never
  // inside one of its own answers.
  Error Break() override { return filter.command(telnetFilter::BRK).err; }

  // Parses what the server sent; the reader's alone.
  std::string_view parse(char* data, std::size_t size) { return {data, filter.parseInPlace(data, size)}; }

private:
  std::shared_ptr<TcpConnection> conn;
  telnetFilter filter;
};

void telnetReader(std::shared_ptr<TelnetStream> conn, std::shared_ptr<Engine> engine,
                  std::int64_t gen) {
  // Large reads: in a flood every read costs a trip through the socket
  // layer (under Wine a request to its single server process, which the
  // window's own calls then wait behind), and sockets are read one at a time
  // in the process, so the fewer turns a flood takes the better. A read
  // returns what is there; it never waits to fill. The chunk is filtered
  // where it lies, so nothing else is allocated per read.
  std::vector<char> buffer(1024 * 1024);
  for (;;) {
    const IoResult r = conn->Read(buffer);
    // Bytes of a stale generation are neither parsed nor answered.
    if (r.count > 0 && engine->active(gen)) {
      const std::string_view data = conn->parse(buffer.data(), r.count);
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
  auto conn = std::make_shared<TelnetStream>(dialed.value, settings.Cols, settings.Rows);
  if (!engine.attach(gen, conn)) return;
  engine.emit(framed("[Telnet] Connected (unencrypted)."));
  startTask([conn, self = engine.shared_from_this(), gen] { telnetReader(conn, self, gen); });
}

const ProtocolRow telnetProtocol{
    .id = Protocol::telnet,
    .name = "Telnet",
    .label = "Telnet",
    .defaultPort = "23",
    .networked = true,
    .connect = connectTelnet,
    .resize = resizeStream,
    .sendBreak = breakStream,
};

}  // namespace skarvell
