/*
 * Runs a vsftpd out of a temporary folder holding its configuration, its root and the list of
 * banned passwords. The constructor prepares the folders, then tries up to three times to start
 * the server and see its port answer. Failures are kept in reason, so a test asks ok() before it
 * uses the port.
 */
#include "ftp/support/vsftpd.hpp"

#include "support/loopback.hpp"

namespace skarvell::test {

Vsftpd::Vsftpd() {
  if (!prepare()) return;
  for (int attempt = 0; attempt < 3 && !succeeded; ++attempt) {
    // Each try takes a new port, since another process may grab a free one before vsftpd binds it.
    portNumber = freeLoopbackPort();
    // Anonymous login accepts other passwords; deny_email_enable with the banned file is what
    // refuses bannedPassword.
    std::string conf =
        "listen=YES\n"
        "listen_ipv6=NO\n"
        "listen_address=127.0.0.1\n"
        "listen_port=" + std::to_string(portNumber) + "\n"
        "background=NO\n"
        "anonymous_enable=YES\n"
        "local_enable=NO\n"
        "anon_root=" + rootPath + "\n"
        "write_enable=YES\n"
        "anon_upload_enable=YES\n"
        "anon_mkdir_write_enable=YES\n"
        "anon_other_write_enable=YES\n"
        "anon_umask=022\n"
        "deny_email_enable=YES\n"
        "banned_email_file=" + dir + "/banned\n"
        "pasv_enable=YES\n"
        "pasv_address=127.0.0.1\n"
        "connect_from_port_20=NO\n"
        "secure_chroot_dir=" + dir + "/empty\n"
        "seccomp_sandbox=NO\n"
        "isolate=NO\n"
        "isolate_network=NO\n"
        "xferlog_enable=NO\n"
        "dirmessage_enable=NO\n"
        "hide_ids=YES\n"
        "idle_session_timeout=600\n"
        "data_connection_timeout=600\n";
    if (!writeHostFile(dir + "/vsftpd.conf", conf)) {
      reason = "could not write the vsftpd configuration";
      return;
    }
    // exec puts vsftpd in the shell's place and background=NO keeps it from detaching, so the
    // process started here is the server itself.
    if (!daemon.start("exec /usr/sbin/vsftpd " + dir + "/vsftpd.conf")) {
      reason = "could not start /usr/sbin/vsftpd";
      continue;
    }
    succeeded = waitForPort(portNumber);
    if (!succeeded) {
      // Stays set if a later try succeeds, so why() matters only while ok() is false.
      reason = "vsftpd did not listen on port " + std::to_string(portNumber);
      daemon.stop();
    }
  }
}

bool Vsftpd::prepare() {
  dir = makeHostTempDir("vsftpd");
  rootPath = dir + "/root";
  // vsftpd refuses an anonymous root that its user could write to.
  const bool made = runHostShell("cd " + dir + " && mkdir -p root/upload empty && chmod 755 root empty" +
                                 " && chmod 777 root/upload && echo " + bannedPassword + " > banned");
  if (!made || readHostFile(dir + "/banned").empty()) {
    reason = "could not prepare the vsftpd folders in " + dir;
    return false;
  }
  return true;
}

Vsftpd::~Vsftpd() {
  // Stopped first, so the server is not left running on a folder that is being removed.
  daemon.stop();
  if (!dir.empty()) runHostShell("rm -rf " + dir, std::chrono::seconds(60));
}

}  // namespace skarvell::test
