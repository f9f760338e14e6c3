// The FTP connector and the entry of the FTP command shell.
#include <mutex>

#include "common/text.hpp"
#include "engine/engine.hpp"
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

}  // namespace

void Engine::connectFTP(std::int64_t gen, const ConnConfig& settings) {
  ftpLimits limits;
  limits.connect = options().dialLimit;
  auto dialed = ftpDial(settings.Host, settings.Port, limits);
  if (dialed.err) {
    emit(framed("[FTP] " + dialed.err.text()));
    return;
  }
  const std::shared_ptr<ftpClient> client = std::move(dialed.value);
  if (Error e = logIn(*client, settings)) {
    client->close();
    emit(framed("[FTP] Login failed: " + e.text()));
    return;
  }
  // Lines typed the moment the client is attached wait until the connected
  // message and its prompt are out.
  std::lock_guard lineLock(client->mu);
  if (!attach(gen, nullptr, client)) return;
  emit("\r\n[FTP] Connected. Type help for FTP commands.\r\nftp> ");
}

void Engine::ftpCommand(std::string line) {
  std::shared_ptr<ftpClient> current = client();
  if (!current) {
    emit(framed("[FTP] Not connected."));
    return;
  }
  // Lines run one after another in the order they were typed or pasted (a
  // lock alone would let waiting lines overtake each other). Each runs against
  // the client seen now, even if the engine changes meanwhile.
  const bool queued = ftpLines->tryPush(
      [self = shared_from_this(), current = std::move(current), line = std::move(line)] {
        runFtpLine(*self, *current, line);
      });
  if (!queued) emit(framed(ftpLineQueueFullNotice));
}

}  // namespace skarvell
