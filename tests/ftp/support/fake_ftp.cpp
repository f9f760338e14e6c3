/*
 * Plays the server side of an FTP session for a test. FtpScript reads command lines from the
 * control peer and sends the scripted answers, while a DataListener supplies the passive port and
 * yields the data connection as a ScriptPeer for the trickle functions or a reset. The script
 * itself keeps the protocol's order: a listener is bound before its port is announced. Progress
 * reaches the test's thread through the locked CommandLog and the atomics of DataCount.
 */
#include "ftp/support/fake_ftp.hpp"

#include <algorithm>
#include <thread>
#include <vector>

namespace skarvell::test {

DataListener::DataListener(const char* ip) {
  net::ensureSocketsReady();
  listener = net::SocketHandle(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, ip, &a.sin_addr);
  // The port is still zero here, so the system picks a free one, which getsockname reads back
  // below. If bind or listen fails, port() stays 0.
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
  if (::listen(listener.get(), 4) != 0) return;
  socklen_t len = sizeof a;
  getsockname(listener.get(), reinterpret_cast<sockaddr*>(&a), &len);
  portNumber = ntohs(a.sin_port);
}

std::unique_ptr<ScriptPeer> DataListener::accept(std::chrono::milliseconds limit) {
  if (net::waitSocket(listener.get(), false, limit) != net::WaitResult::ready) return nullptr;
  net::SocketHandle s(::accept(listener.get(), nullptr, nullptr));
  if (!s.valid()) return nullptr;
  return std::make_unique<ScriptPeer>(std::move(s));
}

std::string FtpScript::next(std::chrono::milliseconds limit) {
  std::string line = peerStream.recvUntil("\r\n", limit);
  // Text not ending in CR LF, as after a time-out, is neither logged nor returned. A bare CR LF
  // also gives an empty string, so answerAll takes it for the end too.
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) return {};
  line.resize(line.size() - 2);
  if (logText) logText->add(line);
  return line;
}

void FtpScript::login() {
  say("220 ready");
  next();
  say("331 Please specify the password.");
  next();
  say("230 Login successful.");
  next();
  say("200 Switching to Binary mode.");
}

std::unique_ptr<ScriptPeer> FtpScript::epsvData() {
  // The listener already listens when its port goes out, so a client that connects before accept
  // is reached waits in the backlog.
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
  // Linger switched on with a time of zero makes the close drop unsent data and send a reset.
  hard.l_onoff = 1;
  hard.l_linger = 0;
  setsockopt(peer.raw(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
  peer.close();
}

std::string multiLineReply(int code, int innerLines) {
  const std::string c = std::to_string(code);
  std::string reply = c + "-first\r\n";
  for (int i = 0; i < innerLines; ++i) reply += " line " + std::to_string(i) + "\r\n";
  return reply + c + " end\r\n";
}

void trickleSend(ScriptPeer& data, DataCount& count, std::int64_t total, std::size_t chunk,
                 std::chrono::milliseconds pause, std::chrono::milliseconds limit) {
  const std::string filler(chunk, 'd');
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (count.bytes < total && std::chrono::steady_clock::now() < deadline) {
    // The last piece shrinks to what is left: a total of 10 with chunk 4 goes out as 4, 4 and 2.
    // Since only the bytes really sent are counted, a partial send is made up in later rounds.
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(chunk), total - count.bytes));
#ifdef MSG_NOSIGNAL
    const int flags = MSG_NOSIGNAL;  // a closed peer is an answer here, not a signal
#else
    const int flags = 0;
#endif
    const auto sent = ::send(data.raw(), filler.data(), static_cast<int>(n), flags);
    if (sent <= 0) break;
    count.bytes += sent;
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
  // Set after the last change to bytes, so a thread that sees ended reads the final count.
  count.ended = true;
}

void trickleReceive(ScriptPeer& data, DataCount& count, std::size_t chunk,
                    std::chrono::milliseconds pause, std::chrono::milliseconds limit) {
  std::vector<char> buf(chunk);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // Waiting in steps of a second lets the loop look at its deadline even when the client sends
    // nothing.
    if (net::waitSocket(data.raw(), false, std::chrono::seconds(1)) != net::WaitResult::ready) continue;
    const auto got = ::recv(data.raw(), buf.data(), static_cast<int>(buf.size()), 0);
    if (got <= 0) break;
    count.bytes += got;
    std::this_thread::sleep_for(pause);
  }
  count.ended = true;
}

}  // namespace skarvell::test
