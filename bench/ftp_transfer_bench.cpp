// get and put of a large file against a real vsftpd on loopback, side by side
// with curl on the same server and file, and the client's peak memory, which
// must not grow with the file size. Figures only; run by the test script.
//
// Under Wine the server, the file and curl are on the Linux host: host steps
// run as shell scripts started through Z:\bin\sh. SKARVELL_FTP_BENCH_MB sets
// the size of the big file (default 1024).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "ftp/ftp_client.hpp"
#include "net/socket_platform.hpp"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using skarvell::ftpClient;

#ifdef _WIN32
unsigned long processId() { return GetCurrentProcessId(); }
// The path under which this process opens a host path.
std::string local(const std::string& host) {
  // Only the separators change, so the absolute host path /tmp/x becomes Z:\tmp\x. Paths put into
  // scripts or curl arguments stay in host form and must not pass through here.
  std::string p = "Z:" + host;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}
// The peak working set is a high-water mark that does not fall again, so main can compare readings
// taken after each transfer. Gives -1 when the figure cannot be read.
double peakMegabytes() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) return -1;
  return static_cast<double>(pmc.PeakWorkingSetSize) / 1e6;
}
#else
unsigned long processId() { return static_cast<unsigned long>(getpid()); }
std::string local(const std::string& host) { return host; }
double peakMegabytes() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // Linux counts ru_maxrss in kilobytes, hence 1e3 here where the Windows branch divides bytes by
  // 1e6.
  return static_cast<double>(ru.ru_maxrss) / 1e3;
}
#endif

// A file that cannot be opened reads as an empty string, which curlRate then turns into a rate of
// 0.
std::string readFile(const std::string& host) {
  std::ifstream in(local(host), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell script on the host and waits until it has ended. The script
// and its end marker are files in folder.
bool hostShell(const std::string& folder, const std::string& script, std::chrono::seconds limit) {
  // The process id keeps two benches apart and the counter keeps the steps of one run apart, so a
  // marker left by an earlier step cannot end a later wait.
  static int step = 0;
  const std::string name =
      folder + "/ftpbench-" + std::to_string(processId()) + "-step" + std::to_string(step++);
  {
    // The inner block closes the stream, so the whole script is on disk before a shell reads it.
    // The marker is touched on a line of its own, after the script's text, whatever status the
    // commands before it gave: true from this function means ended, not succeeded.
    std::ofstream out(local(name + ".sh"), std::ios::binary);
    out << script << "\ntouch " << name << ".done\n";
  }
#ifdef _WIN32
  std::wstring line = L"Z:\\bin\\sh ";
  for (char c : name + ".sh") line += static_cast<wchar_t>(c);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command line, so it gets the string's own buffer. It returns
  // once the process is created; closing the handles does not stop the shell, and its end is seen
  // only through the marker.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
#else
  // Here the call itself blocks until the script ends, so the limit below bounds only the wait for
  // the marker.
  if (std::system(("/bin/sh " + name + ".sh").c_str()) != 0) return false;
#endif
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (std::filesystem::exists(local(name + ".done"))) {
      // With an error_code a failed removal is ignored instead of thrown.
      std::error_code ec;
      std::filesystem::remove(local(name + ".done"), ec);
      std::filesystem::remove(local(name + ".sh"), ec);
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// A loopback port that was free a moment ago.
int freePort() {
  using namespace skarvell::net;
  ensureSocketsReady();
  SocketHandle s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(0x7f000001);
  // The zeroed address leaves the port at 0, which asks the system to pick a free one; getsockname
  // then reads back which it was.
  if (::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
  socklen_t len = sizeof a;
  getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

std::shared_ptr<ftpClient> logIn(int port) {
  auto dialed = skarvell::ftpDial("127.0.0.1", port);
  if (dialed.err) {
    std::printf("ftp bench: dial failed: %s\n", dialed.err.text().c_str());
    return nullptr;
  }
  auto client = dialed.value;
  auto user = client->command("USER anonymous", {230, 331});
  // 331 asks for a password, while 230 means the user is already logged in and PASS is skipped.
  if (!user.err && client->lastCode == 331) user = client->command("PASS anonymous@example.com", {230});
  // Binary type keeps the server from converting line ends, so the byte counts can be compared
  // with the file sizes.
  if (!user.err) user = client->command("TYPE I", {200});
  if (user.err) {
    std::printf("ftp bench: login failed: %s\n", user.err.text().c_str());
    return nullptr;
  }
  return client;
}

// MB/s of one transfer by the client.
double timed(const char* what, const std::function<skarvell::Result<std::int64_t>()>& run,
             std::int64_t expected) {
  const auto start = Clock::now();
  const auto r = run();
  const double secs = std::chrono::duration<double>(Clock::now() - start).count();
  // A transfer that ends without an error but with the wrong byte count also counts as failed and
  // gives 0.
  if (r.err || r.value != expected) {
    std::printf("ftp bench: %s failed after %lld bytes: %s\n", what, static_cast<long long>(r.value),
                r.err.text().c_str());
    return 0;
  }
  // Decimal megabytes: 1024 MiB is 1073741824 bytes, so 2 s gives about 537 MB/s.
  return static_cast<double>(expected) / secs / 1e6;
}

// curl's own figure in MB/s, from its --write-out.
double curlRate(const std::string& dir, const std::string& args, const char* field) {
  const std::string out = dir + "/curl-" + field + ".txt";
  if (!hostShell(dir, "curl -s -S " + args + " -w '%{" + field + "}' > " + out + " 2>" + out + ".err",
                 600s))
    return 0;
  // curl reports bytes per second, so this is the same unit as timed gives.
  return std::atof(readFile(out).c_str()) / 1e6;
}

}  // namespace

int main() {
  const char* mbText = std::getenv("SKARVELL_FTP_BENCH_MB");
  const long long megabytes = mbText ? std::atoll(mbText) : 1024;
  const std::int64_t size = megabytes << 20;
  // With the default of 1024 the small file is 64 MiB; with 16 both files are 16 MiB.
  const std::int64_t smallSize = std::min<std::int64_t>(size, 64 << 20);
  const std::string dir = "/tmp/skarvell-ftpbench-" + std::to_string(processId());
  const int port = freePort();
  // The folder must exist before the first hostShell call, which writes its script there.
  std::filesystem::create_directories(local(dir));

  const std::string conf =
      "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" + std::to_string(port) +
      "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nanon_root=" + dir +
      "/root\nwrite_enable=YES\nanon_upload_enable=YES\nanon_umask=022\npasv_enable=YES\n"
      "connect_from_port_20=NO\nsecure_chroot_dir=" + dir +
      "/empty\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\nxferlog_enable=NO\n";
  // The server runs in the background, or the marker would never be touched. With background=NO
  // and exec, $! is the pid of vsftpd itself, which the last steps need for kill. The quoted EOF
  // keeps the shell from expanding the configuration.
  const bool started = hostShell(
      dir,
      "cd " + dir + " && mkdir -p root/upload empty && chmod 755 root && chmod 777 root/upload" +
          " && head -c " + std::to_string(size) + " /dev/zero > root/big.bin" +
          " && head -c " + std::to_string(smallSize) + " /dev/zero > root/small.bin" +
          " && chmod 644 root/*.bin && cat > vsftpd.conf <<'EOF'\n" + conf + "EOF\n" +
          "(exec /usr/sbin/vsftpd " + dir + "/vsftpd.conf) </dev/null >vsftpd.log 2>&1 &\n" +
          "echo $! > vsftpd.pid",
      300s);

  std::shared_ptr<ftpClient> client;
  // The script's end does not show that the server listens yet, so it is dialled up to 100 times,
  // 50 ms apart. The probe is silent on failure, unlike logIn, and is closed before the real
  // login.
  for (int i = 0; started && i < 100 && !client; ++i) {
    std::this_thread::sleep_for(50ms);
    auto probe = skarvell::ftpDial("127.0.0.1", port);
    if (!probe.err) {
      probe.value->close();
      client = logIn(port);
    }
  }
  if (client) {
    const std::string url = "ftp://127.0.0.1:" + std::to_string(port) + "/";
    const double before = peakMegabytes();
    // The small get comes first so that the client's fixed costs are already in the peak; the
    // growth printed below is measured from afterSmall.
    timed("small get", [&] { return client->download("small.bin", local(dir + "/got-small.bin")); },
          smallSize);
    const double afterSmall = peakMegabytes();
    const double get = timed("get", [&] { return client->download("big.bin", local(dir + "/got.bin")); }, size);
    const double afterGet = peakMegabytes();
    hostShell(dir, "rm -f " + dir + "/got.bin " + dir + "/got-small.bin", 60s);
    const double curlGet = curlRate(dir, "-o " + dir + "/curl.bin " + url + "big.bin", "speed_download");
    hostShell(dir, "rm -f " + dir + "/curl.bin", 60s);
    const double put = timed("put", [&] { return client->upload(local(dir + "/root/big.bin"), "upload/put.bin"); }, size);
    const double afterPut = peakMegabytes();
    hostShell(dir, "rm -f " + dir + "/root/upload/put.bin", 60s);
    const double curlPut = curlRate(dir, "-T " + dir + "/root/big.bin " + url + "upload/curl.bin", "speed_upload");
    client->close();

    // A ratio of 0.00 stands for a missing figure on either side; 500 against 625 MB/s prints
    // 0.80.
    std::printf("ftp get %lld MiB: client %.0f MB/s, curl %.0f MB/s, ratio client/curl %.2f\n",
                megabytes, get, curlGet, curlGet > 0 ? get / curlGet : 0.0);
    std::printf("ftp put %lld MiB: client %.0f MB/s, curl %.0f MB/s, ratio client/curl %.2f\n",
                megabytes, put, curlPut, curlPut > 0 ? put / curlPut : 0.0);
    std::printf("ftp peak memory: %.1f MB before, %.1f MB after a %lld MiB get, %.1f MB after the "
                "%lld MiB get, %.1f MB after the put (growth over the big transfers %.1f MB)\n",
                before, afterSmall, static_cast<long long>(smallSize >> 20), afterGet, megabytes,
                afterPut, afterPut - afterSmall);
  } else {
    std::printf("ftp bench: vsftpd did not start on port %d (see %s/vsftpd.log)\n", port, dir.c_str());
  }
  // Runs on both branches, and before the folder is removed, since the pid is read from a file in
  // it.
  hostShell(dir, "kill $(cat " + dir + "/vsftpd.pid) 2>/dev/null; true", 30s);
  // The cleaning step's own files cannot live in the folder it removes.
  hostShell("/tmp", "rm -rf " + dir, 120s);
  return 0;
}
