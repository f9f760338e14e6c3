#pragma once
// The session engine: one per pane. It owns the pane's single connection (a
// byte stream or an FTP client), checks and dispatches connection requests by
// protocol, drops whatever belongs to an outdated attempt by its generation,
// and hands every text for the pane to its callbacks: the program's own texts
// to one, the bytes a peer sent to the other (which defaults to the first), so
// the pane can keep a peer's half-finished sequence from hiding its own lines.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/byte_stream.hpp"
#include "common/conn_config.hpp"
#include "common/error.hpp"

namespace skarvell {

class ftpClient;
class ftpLineQueue;

struct EngineOptions {
  // Time limit for dialling a network connection (name resolution included).
  std::chrono::milliseconds dialLimit{12000};
  // Time limit for the mode command that sets up a serial line.
  std::chrono::milliseconds modeLimit{15000};
  // The system's folders, for tests only; empty: as the system reports them.
  std::string windowsFolder;  // the OpenSSH client lies under it
  std::string systemFolder;   // the mode command is looked for there first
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

  void connect(ConnConfig settings);
  void disconnect();
  bool attach(std::int64_t gen, std::shared_ptr<ByteStream> stream,
              std::shared_ptr<ftpClient> client);
  bool active(std::int64_t gen);
  // The program's own text for the pane.
  void emit(std::string_view text);
  // Bytes as the peer sent them (after protocol decoding).
  void emitReceived(std::string_view text);
  Error send(std::string_view text);
  void resizeSSH(int cols, int rows);
  void ftpCommand(std::string line);

  // Connector entry points; each runs inside the connection task.
  void connectTelnet(std::int64_t gen, const ConnConfig& settings);
  void connectSerial(std::int64_t gen, const ConnConfig& settings);
  void connectSSH(std::int64_t gen, const ConnConfig& settings);
  void connectFTP(std::int64_t gen, const ConnConfig& settings);

  const EngineOptions& options() const { return options_; }

  // Copies of the guarded fields, for the connectors and for inspection.
  std::shared_ptr<ByteStream> stream();
  std::shared_ptr<ftpClient> client();
  std::int64_t currentGeneration();
  ConnConfig settings();

private:
  Engine(Callback callback, Callback received, EngineOptions options);
  void runConnection(std::int64_t gen, const ConnConfig& settings);

  std::mutex mu;  // guards connection, ftp, generation and cfg
  std::shared_ptr<ByteStream> connection;
  std::shared_ptr<ftpClient> ftp;
  std::int64_t generation = 0;
  ConnConfig cfg;
  const Callback callback;
  const Callback received;
  const EngineOptions options_;
  // The FTP command lines typed into the pane, run in order (see ftp_session.cpp).
  const std::shared_ptr<ftpLineQueue> ftpLines;
};

}  // namespace skarvell
