#pragma once
// A real vsftpd on a free loopback port, with its own configuration and a
// fresh root, started and stopped by the test (natively or from inside Wine).
//
// Anonymous login only. The root is readable and not writable; its folder
// "upload" takes uploads, new folders, renames and deletions. The password
// bannedPassword is refused (530 to PASS), which stands for a wrong password.
// Passive data connections (EPSV and PASV) stay on 127.0.0.1.
#include <string>

#include "support/host_process.hpp"

namespace skarvell::test {

class Vsftpd {
public:
  static constexpr const char* bannedPassword = "wrong@example.com";

  Vsftpd();
  ~Vsftpd();
  Vsftpd(const Vsftpd&) = delete;
  Vsftpd& operator=(const Vsftpd&) = delete;

  bool ok() const { return succeeded; }
  std::string why() const { return reason; }
  int port() const { return portNumber; }
  // Host paths: the anonymous root and its writable folder "upload".
  const std::string& root() const { return rootPath; }
  std::string uploadDir() const { return rootPath + "/upload"; }

private:
  bool prepare();
  HostDaemon daemon;
  std::string dir;
  std::string rootPath;
  int portNumber = 0;
  bool succeeded = false;
  std::string reason;
};

}  // namespace skarvell::test
