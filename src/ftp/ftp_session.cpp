// The FTP connector and the entry of the FTP command shell.
#include "ftp/ftp_session.hpp"

#include <mutex>

#include "common/text.hpp"
#include "ftp/ftp_client.hpp"
#include "ftp/ftp_line_queue.hpp"
#include "ftp/ftp_shell.hpp"

namespace skarvell {
namespace {

// The conventional anonymous-login password: a fixed text shaped like an e-mail address.
constexpr std::string_view anonymousPassword = "anonymous@example.com";
static_assert(anonymousPassword.size() == 21);

// USER, PASS when asked for, and binary mode for every transfer.
Error logIn(ftpClient& client, const ConnConfig& settings) {
  const std::string user = settings.User.empty() ? "anonymous" : settings.User;
  if (Error e = client.command("USER " + user, {230, 331}).err) return e;
  if (client.lastCode == 331) {
    const std::string password =
        settings.Password.empty() ? std::string(anonymousPassword) : settings.Password;
    if (Error e = client.command("PASS " + password, {230, 202}).err) return e;
  }
  return client.command("TYPE I", {200}).err;
}

// The logged-in client as the engine's connection. Nothing is read from it
// (each command reads its own replies); a written line joins the FIFO.
class FtpSession final : public ByteStream {
public:
  FtpSession(std::shared_ptr<ftpClient> client, std::weak_ptr<Engine> engine, std::int64_t gen)
      : clientStream(std::move(client)), owningEngine(std::move(engine)), generation(gen) {}

  IoResult Read(std::span<char>) override { return {0, Error::endOfStream()}; }

  // Lines run one after another in the order they were typed or pasted (a
  // lock alone would let waiting lines overtake each other). Each runs against
  // this session's client, even if the engine changes meanwhile.
  IoResult Write(std::string_view line) override {
    std::shared_ptr<Engine> engine = owningEngine.lock();
    if (!engine) return {0, Error("closed", ErrorKind::closed)};
    const bool queued = lines->tryPush(
        [engine = std::move(engine), client = clientStream, gen = generation,
         text = std::string(line)] {
          runFtpLine(*engine, *client, text);
          // Nothing reads the control connection between lines: a line that
          // found it gone is how the session learns that it is over.
          if (client->controlClosed()) engine->ended(gen);
        });
    if (!queued) return {0, Error(std::string(ftpLineQueueFullNotice))};
    return {line.size(), {}};
  }

  Error Close() override {
    clientStream->close();
    return {};
  }

  const std::shared_ptr<ftpClient>& client() const { return clientStream; }

private:
  const std::shared_ptr<ftpClient> clientStream;
  const std::weak_ptr<Engine> owningEngine;
  const std::int64_t generation;
  const std::shared_ptr<FtpLineQueue> lines = std::make_shared<FtpLineQueue>();
};

}  // namespace

void connectFTP(Engine& engine, std::int64_t gen, const ConnConfig& settings) {
  FtpLimits limits;
  limits.connect = engine.options().dialLimit;
  auto dialed = ftpDial(settings.Host, settings.Port, limits);
  if (dialed.err) {
    engine.emit(framed("[FTP] " + dialed.err.text()));
    return;
  }
  const std::shared_ptr<ftpClient> client = std::move(dialed.value);
  if (Error e = logIn(*client, settings)) {
    client->close();
    engine.emit(framed("[FTP] Login failed: " + e.text()));
    return;
  }
  // Lines typed the moment the client is attached wait until the connected
  // message and its prompt are out.
  std::lock_guard lineLock(client->mu);
  if (!engine.attach(gen, std::make_shared<FtpSession>(client, engine.weak_from_this(), gen))) return;
  engine.emit("\r\n[FTP] Connected. Type help for FTP commands.\r\nftp> ");
}

Error sendFtpLine(Engine& engine, std::string_view line) {
  const std::shared_ptr<ByteStream> session = engine.stream();
  if (!session) {
    engine.emit(framed("[FTP] Not connected."));
    return Error("not connected");
  }
  const Error err = session->Write(line).err;
  if (err && err.kind() != ErrorKind::closed) engine.emit(framed(ftpLineQueueFullNotice));
  return {};
}

std::shared_ptr<ftpClient> attachedFtpClient(Engine& engine) {
  const auto session = std::dynamic_pointer_cast<FtpSession>(engine.stream());
  return session ? session->client() : nullptr;
}

const ProtocolRow ftpProtocol{
    .id = Protocol::ftp,
    .name = "FTP",
    .label = "FTP",
    .defaultPort = "21",
    .networked = true,
    .connect = connectFTP,
    .send = sendFtpLine,
    .editsLines = true,
};

}  // namespace skarvell
