#include "connectors/serial_connector.hpp"

#include <array>

#include "common/task.hpp"
#include "common/text.hpp"
#include "connectors/serial_port.hpp"
#include "connectors/serial_settings.hpp"
#include "engine/engine.hpp"

namespace skarvell {
namespace {

void serialReader(std::shared_ptr<ByteStream> port, std::shared_ptr<Engine> engine,
                  std::int64_t gen) {
  std::array<char, 4096> buffer;
  for (;;) {
    const IoResult r = port->Read(buffer);
    if (r.count > 0 && engine->active(gen)) engine->emitReceived(std::string_view(buffer.data(), r.count));
    if (r.err) break;
  }
  engine->ended(gen);
  if (engine->active(gen)) engine->emit(framed("[Console] Closed."));
  port->Close();
}

}  // namespace

void connectSerial(Engine& engine, std::int64_t gen, const ConnConfig& settings) {
  // Disconnect and Close Tab end a mode command still running at once.
  ModeRun run{engine.options().systemFolder,
              {engine.options().modeLimit, [&engine, gen] { return engine.active(gen); }}};
  auto opened = openSerialPort(settings.Host, settings.Port, run);
  if (opened.err) {
    // An attempt given up by the user ends without a word.
    if (opened.err.kind() == ErrorKind::closed && !engine.active(gen)) return;
    engine.emit(framed("[Console] " + opened.err.text()));
    return;
  }
  if (!engine.attach(gen, opened.value)) return;
  engine.emit(framed("[Console] Connected to " + settings.Host + " at " +
              std::to_string(effectiveBaudRate(settings.Port)) + " baud (8N1)."));
  startTask([port = opened.value, self = engine.shared_from_this(), gen] {
    serialReader(port, self, gen);
  });
}

// The host is a COM port and the port the baud rate, checked by the serial
// settings rather than as a network address.
const ProtocolRow consoleProtocol{
    .id = Protocol::console,
    .name = "Console",
    .label = "Serial",
    .defaultPort = "9600",
    .networked = false,
    .connect = connectSerial,
    .sendBreak = breakStream,
};

}  // namespace skarvell
