#pragma once
// Passes one FTP control connection through to a real server while refusing
// EPSV itself (so the client must fall back to PASV) and rewriting the address
// that PASV replies announce. Data connections go straight to the server, at
// the port it announced, on the control connection's peer address.
#include <string>
#include <vector>

#include "ftp/support/fake_ftp.hpp"

namespace skarvell::test {

class PasvProxy {
public:
  // announcedIp replaces 127.0.0.1 in PASV replies; nothing listens there.
  PasvProxy(int upstreamPort, std::string announcedIp = "127.0.0.2");
  int port() const { return server.port(); }
  // The commands the client sent, in order.
  std::vector<std::string> commands() const { return log.all(); }

private:
  void run(ScriptPeer& client);
  int upstreamPortNumber;
  std::string announcedText;
  CommandLog log;
  ScriptServer server;
};

}  // namespace skarvell::test
