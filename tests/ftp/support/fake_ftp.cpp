#include "ftp/support/fake_ftp.hpp"

namespace skarvell::test {

DataListener::DataListener(const char* ip) {
  net::ensureSocketsReady();
  listener_ = net::SocketHandle(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, ip, &a.sin_addr);
  if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
  if (::listen(listener_.get(), 4) != 0) return;
  socklen_t len = sizeof a;
  getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

std::unique_ptr<ScriptPeer> DataListener::accept(std::chrono::milliseconds limit) {
  if (net::waitSocket(listener_.get(), false, limit) != net::WaitResult::ready) return nullptr;
  net::SocketHandle s(::accept(listener_.get(), nullptr, nullptr));
  if (!s.valid()) return nullptr;
  return std::make_unique<ScriptPeer>(std::move(s));
}

std::string FtpScript::next(std::chrono::milliseconds limit) {
  std::string line = peer_.recvUntil("\r\n", limit);
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) return {};
  line.resize(line.size() - 2);
  if (log_) log_->add(line);
  return line;
}

std::unique_ptr<ScriptPeer> FtpScript::epsvData() {
  DataListener data;
  say("229 Entering Extended Passive Mode (|||" + std::to_string(data.port()) + "|)");
  return data.accept();
}

void FtpScript::answerAll(const std::string& reply) {
  for (int i = 0; i < 1000; ++i) {
    if (next().empty()) return;
    say(reply);
  }
}

void resetConnection(ScriptPeer& peer) {
  linger hard{};
  hard.l_onoff = 1;
  hard.l_linger = 0;
  setsockopt(peer.raw(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
  peer.close();
}

}  // namespace skarvell::test
