#pragma once
// The session engine: one per pane. It owns the pane's single connection (a
// byte stream), checks connection requests and hands each to the row of its
// protocol (engine/protocol.hpp), which also carries typed input and resizes;
// it drops whatever belongs to an outdated attempt by its generation,
// and hands every text for the pane to its callbacks: the program's own texts
// to one, the bytes a peer sent to the other (which defaults to the first), so
// the pane can keep a peer's half-finished sequence from hiding its own lines.
// It also knows where its session stands (SessionState), so that the pane can
// offer to connect again only once the session is over.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_stream.hpp"
#include "common/cell_size.hpp"
#include "common/conn_config.hpp"
#include "common/error.hpp"
#include "engine/protocol.hpp"

namespace skarvell {

struct EngineOptions {
  // Time limit for dialling a network connection (name resolution included).
  std::chrono::milliseconds dialLimit{12000};
  // Time limit for the mode command that sets up a serial line.
  std::chrono::milliseconds modeLimit{15000};
  // The system's folders, for tests only; empty: as the system reports them.
  std::string windowsFolder;  // the OpenSSH client lies under it
  std::string systemFolder;   // the mode command is looked for there first
};

// Where the engine's session stands.
enum class SessionState {
  idle,        // never asked to connect
  connecting,  // the latest attempt has not yet attached a connection
  live,        // the latest attempt's connection is attached and its reader runs
  ended,       // the attempt failed, the peer closed, the line dropped, or Disconnect
};

class Engine : public std::enable_shared_from_this<Engine> {
public:
  using Callback = std::function<void(std::string_view)>;

  // The callbacks are fixed for the engine's life; they may be empty.
  static std::shared_ptr<Engine> create(Callback callback, EngineOptions options = {});
  static std::shared_ptr<Engine> create(Callback callback, Callback received,
                                        EngineOptions options = {});

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Connects through `chosen`, the row of settings.Protocol that the caller
  // looked up (protocols/protocols.hpp); null for an unknown protocol, which
  // is refused in the connection task.
  void connect(ConnConfig settings, const ProtocolRow* chosen);
  void disconnect();
  // Makes the stream the connection when the attempt `gen` is still the
  // current one; otherwise closes it and returns false.
  bool attach(std::int64_t gen, std::shared_ptr<ByteStream> stream);
  bool active(std::int64_t gen);
  // The connection of the attempt `gen` has ended by itself (its reader saw
  // the end, or its peer is gone): the session is over, unless `gen` is
  // outdated, which leaves a newer attempt untouched. The stream stays
  // attached (typing into it fails as before) until Disconnect or the next
  // connect closes it. Call it before telling the pane, so that whoever sees
  // the message may already connect again.
  void ended(std::int64_t gen);
  SessionState state();
  // The program's own text for the pane.
  void emit(std::string_view text);
  // Bytes as the peer sent them (after protocol decoding).
  void emitReceived(std::string_view text);
  // Typed input (keys, or a finished command line), as the protocol of
  // the latest request takes it; without one, written to the stream.
  Error send(std::string_view text);
  // A new pane size, as the protocol of the latest request takes it;
  // without one, passed to the stream. The engine keeps it: a stream
  // attached after it, made while dialling with the size its attempt
  // started with, is told it when it attaches.
  void resize(int cols, int rows);
  // A break signal, through the row of the latest request; refused when
  // that protocol has none, or before any request.
  Error sendBreak();

  const EngineOptions& options() const { return chosenOptions; }

  // Copies of the guarded fields, for the protocols and for inspection.
  std::shared_ptr<ByteStream> stream();
  // The row of the latest request; null before one or for an unknown protocol.
  const ProtocolRow* protocol();
  std::int64_t currentGeneration();
  ConnConfig settings();

private:
  Engine(Callback callback, Callback received, EngineOptions options);
  void runConnection(std::int64_t gen, const ProtocolRow* chosen, const ConnConfig& settings);
  void tryConnect(std::int64_t gen, const ProtocolRow* chosen, const ConnConfig& settings);
  void tellSize(CellSize size);

  // Guards connection, generation, session, cfg, row and the sizes. Lock
  // order: a protocol's own lock (the FTP client's line lock, held by
  // connectFTP and by a running FTP line), then sizeTelling, then this one;
  // never the other way. While it is held only a refused stream's Close runs, which
  // takes none of those; the callbacks and the protocol rows run outside it.
  std::mutex mu;
  std::shared_ptr<ByteStream> connection;
  std::int64_t generation = 0;
  SessionState session = SessionState::idle;
  ConnConfig cfg;
  const ProtocolRow* row = nullptr;
  std::optional<CellSize> paneSize;  // the latest resize, if any
  std::uint64_t resizes = 0;           // how many there were
  std::uint64_t resizesAtAttempt = 0;  // ... when the latest attempt began

  // Orders the telling of sizes: a resize and an attach that tells the kept
  // size run one after the other, so the last size told is the latest one.
  // A stream's own locks (the Telnet filter's, the pseudo console's) are
  // taken under it; a protocol's resize must take no lock that a connector
  // holds around attach.
  std::mutex sizeTelling;
  const Callback callback;
  const Callback received;
  const EngineOptions chosenOptions;
};

}  // namespace skarvell
