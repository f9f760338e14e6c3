#include "ftp/support/vsftpd.hpp"

#include "support/loopback.hpp"

namespace skarvell::test {

Vsftpd::Vsftpd() {
  if (!prepare()) return;
  for (int attempt = 0; attempt < 3 && !ok_; ++attempt) {
    port_ = freeLoopbackPort();
    std::string conf =
        "listen=YES\n"
        "listen_ipv6=NO\n"
        "listen_address=127.0.0.1\n"
        "listen_port=" + std::to_string(port_) + "\n"
        "background=NO\n"
        "anonymous_enable=YES\n"
        "local_enable=NO\n"
        "anon_root=" + root_ + "\n"
        "write_enable=YES\n"
        "anon_upload_enable=YES\n"
        "anon_mkdir_write_enable=YES\n"
        "anon_other_write_enable=YES\n"
        "anon_umask=022\n"
        "deny_email_enable=YES\n"
        "banned_email_file=" + dir_ + "/banned\n"
        "pasv_enable=YES\n"
        "pasv_address=127.0.0.1\n"
        "connect_from_port_20=NO\n"
        "secure_chroot_dir=" + dir_ + "/empty\n"
        "seccomp_sandbox=NO\n"
        "isolate=NO\n"
        "isolate_network=NO\n"
        "xferlog_enable=NO\n"
        "dirmessage_enable=NO\n"
        "hide_ids=YES\n"
        "idle_session_timeout=600\n"
        "data_connection_timeout=600\n";
    if (!writeHostFile(dir_ + "/vsftpd.conf", conf)) {
      why_ = "could not write the vsftpd configuration";
      return;
    }
    if (!daemon_.start("exec /usr/sbin/vsftpd " + dir_ + "/vsftpd.conf")) {
      why_ = "could not start /usr/sbin/vsftpd";
      continue;
    }
    ok_ = waitForPort(port_);
    if (!ok_) {
      why_ = "vsftpd did not listen on port " + std::to_string(port_);
      daemon_.stop();
    }
  }
}

bool Vsftpd::prepare() {
  dir_ = makeHostTempDir("vsftpd");
  root_ = dir_ + "/root";
  // vsftpd refuses an anonymous root that its user could write to.
  const bool made = runHostShell("cd " + dir_ + " && mkdir -p root/upload empty && chmod 755 root empty" +
                                 " && chmod 777 root/upload && echo " + bannedPassword + " > banned");
  if (!made || readHostFile(dir_ + "/banned").empty()) {
    why_ = "could not prepare the vsftpd folders in " + dir_;
    return false;
  }
  return true;
}

Vsftpd::~Vsftpd() {
  daemon_.stop();
  if (!dir_.empty()) runHostShell("rm -rf " + dir_, std::chrono::seconds(60));
}

}  // namespace skarvell::test
