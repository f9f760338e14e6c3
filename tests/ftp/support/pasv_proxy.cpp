/*
 * Relays a control connection in lockstep: one command goes up, its whole reply comes back, and
 * only then is the next command read. EPSV is answered here and never reaches the server, though
 * the log still records it. The relay ends when the client or the server yields no complete line
 * in time.
 */
#include "ftp/support/pasv_proxy.hpp"

namespace skarvell::test {
namespace {

using namespace std::chrono_literals;

// One whole reply, multi-line replies included, as it arrived.
std::string readReply(ScriptPeer& from, std::chrono::milliseconds limit) {
  std::string first = from.recvUntil("\n", limit);
  if (first.size() < 4 || first.back() != '\n') return {};
  std::string all = first;
  if (first[3] == '-') {
    // A reply opened by "211-" runs until a line starting with "211 "; other lines, even ones
    // starting with "211-", are just collected.
    const std::string closing = first.substr(0, 3) + " ";
    for (int i = 0; i < 200; ++i) {
      const std::string line = from.recvUntil("\n", limit);
      if (line.empty() || line.back() != '\n') return {};
      all += line;
      if (line.compare(0, closing.size(), closing) == 0) break;
    }
  }
  return all;
}

std::unique_ptr<ScriptPeer> dialLoopback(int port) {
  net::SocketHandle s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(0x7f000001);
  a.sin_port = htons(static_cast<unsigned short>(port));
  if (::connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return nullptr;
  return std::make_unique<ScriptPeer>(std::move(s));
}

}  // namespace

// server is declared last, so the log and settings that run uses are ready before it can call run.
PasvProxy::PasvProxy(int upstreamPort, std::string announcedIp)
    : upstreamPortNumber(upstreamPort),
      announcedText(std::move(announcedIp)),
      server([this](ScriptPeer& client) { run(client); }) {}

void PasvProxy::run(ScriptPeer& client) {
  auto upstream = dialLoopback(upstreamPortNumber);
  if (!upstream) return;
  FtpScript control(client, &log);
  control.raw(readReply(*upstream, 10s));
  std::string announced = announcedText;
  for (char& c : announced)
    if (c == '.') c = ',';
  for (int i = 0; i < 1000; ++i) {
    const std::string cmd = control.next(120s);
    if (cmd.empty()) return;
    if (cmd == "EPSV") {
      control.say("500 Unknown command.");
      continue;
    }
    upstream->send(cmd + "\r\n");
    std::string reply = readReply(*upstream, 120s);
    if (reply.compare(0, 4, "227 ") == 0) {
      const std::size_t at = reply.find("(127,0,0,1,");
      // Replaces the nine characters after the bracket and keeps the port: "(127,0,0,1,200,10)"
      // becomes "(127,0,0,2,200,10)", still port 200 * 256 + 10 = 51210.
      if (at != std::string::npos) reply.replace(at + 1, 9, announced);
    }
    control.raw(reply);
    // A preliminary reply is followed by the final one once the data has moved.
    while (!reply.empty() && reply[0] == '1') {
      // A transfer answers 150 and later 226. Both must be passed on here, or the 226 would be
      // taken for the reply to the next command.
      reply = readReply(*upstream, 120s);
      control.raw(reply);
    }
    if (reply.empty()) return;
  }
}

}  // namespace skarvell::test
