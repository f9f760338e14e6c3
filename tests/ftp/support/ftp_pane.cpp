/*
 * Drives an engine as a pane would and turns its output, which arrives in pieces, into strings a
 * test can compare. The engine's sink appends to a shared PaneText, and connect and run watch that
 * text for the marks that end a login or a command. Lines are run one at a time after connect,
 * because an answer is known only by its starting offset and the prompt that closes it.
 */
#include "ftp/support/ftp_pane.hpp"

#include "common/task.hpp"
#include "common/text.hpp"
#include "ftp/ftp_session.hpp"
#include "protocols/protocols.hpp"

namespace skarvell::test {

std::string PaneText::waitFrom(std::size_t from, std::string_view needle,
                               std::chrono::milliseconds limit, bool* found) {
  std::unique_lock lock(mu);
  std::size_t at = std::string::npos;
  const bool ok = cv.wait_for(lock, limit, [&] {
    at = from <= collected.size() ? collected.find(needle, from) : std::string::npos;
    return at != std::string::npos;
  });
  if (found) *found = ok;
  // substr throws for an offset past the end, so that case returns an empty string first.
  if (from > collected.size()) return {};
  // With from 5 and a five-character needle found at 20, the length is 20 + 5 - 5 = 20, so the
  // result ends right after the needle.
  return ok ? collected.substr(from, at + needle.size() - from) : collected.substr(from);
}

ConnConfig ftpTo(int port, std::string user, std::string password) {
  ConnConfig c;
  c.Protocol = "FTP";
  c.Host = "127.0.0.1";
  c.Port = port;
  c.User = std::move(user);
  c.Password = std::move(password);
  return c;
}

// text is declared before engine and so exists when the sink copies its pointer. That copy keeps
// the PaneText alive for as long as the sink is.
FtpPane::FtpPane(EngineOptions options)
    : engine(Engine::create([t = text](std::string_view s) { t->add(s); }, options)) {}

FtpPane::~FtpPane() {
  engine->disconnect();
  waitForTasks(std::chrono::seconds(30));
}

std::string FtpPane::connect(const ConnConfig& settings, std::chrono::milliseconds limit) {
  engine->connect(settings, findProtocol(settings.Protocol));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string all = text->all();
    if (all.find(connectedText) != std::string::npos) return all;
    // A failure is one framed "[FTP] ..." line.
    const std::size_t at = all.find("\r\n[FTP] ");
    // The search starts after the message's own leading CR LF, so a failure line is returned only
    // once its end has arrived.
    if (at != std::string::npos && all.find("\r\n", at + 2) != std::string::npos) return all;
    text->waitFrom(all.size(), "\n", std::chrono::milliseconds(50));
  }
  return text->all();
}

std::string FtpPane::run(const std::string& line, std::chrono::milliseconds limit) {
  // Taken before sending, so that an answer arriving at once still lies after the offset.
  const std::size_t from = text->size();
  if (!attachedFtpClient(*engine)) {
    engine->send(line);  // shows the not-connected message at once
    return text->all().substr(from);
  }
  engine->send(line);
  const std::string verb = toLowerAscii(trimSpace(line).substr(0, trimSpace(line).find(' ')));
  if (verb == "quit" || verb == "exit") return text->waitFrom(from, "FTP disconnected.\r\n", limit);
  return text->waitFrom(from, ftpPrompt, limit);
}

}  // namespace skarvell::test
