#pragma once
// The thin layer between the TCP client and the platform's sockets
// (Winsock on Windows, BSD sockets elsewhere), defined in
// socket_platform_win.cpp and socket_platform_posix.cpp. Internal to net/.
// Only the system headers and the socket type are chosen here.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include <chrono>
#include <memory>
#include <string>
#include <utility>

namespace skarvell::net {

#ifdef _WIN32
using NativeSocket = SOCKET;
inline constexpr NativeSocket invalidSocket = INVALID_SOCKET;
#else
using NativeSocket = int;
inline constexpr NativeSocket invalidSocket = -1;
#endif

void ensureSocketsReady();
int lastSocketError();
bool isWouldBlock(int err);
bool isInProgress(int err);
// False when refused; a connection must not go on then, as its reads would block.
bool setNonBlocking(NativeSocket s);
void closeSocket(NativeSocket s);

// Owns one socket; closes it when destroyed.
class SocketHandle {
public:
  SocketHandle() = default;
  explicit SocketHandle(NativeSocket s) : socketValue(s) {}
  SocketHandle(SocketHandle&& o) noexcept : socketValue(std::exchange(o.socketValue, invalidSocket)) {}
  SocketHandle& operator=(SocketHandle&& o) noexcept {
    if (this != &o) reset(std::exchange(o.socketValue, invalidSocket));
    return *this;
  }
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  ~SocketHandle() { reset(); }

  NativeSocket get() const { return socketValue; }
  bool valid() const { return socketValue != invalidSocket; }
  void reset(NativeSocket s = invalidSocket) {
    if (socketValue != invalidSocket) closeSocket(socketValue);
    socketValue = s;
  }

private:
  NativeSocket socketValue = invalidSocket;
};

enum class WaitResult { ready, timeout, failed };

// Waits until the socket is readable (or writable), or an error is pending on it.
WaitResult waitSocket(NativeSocket s, bool forWrite, std::chrono::milliseconds timeout);

// Lets a reader blocked on a socket be woken at once by Close on another
// thread.
class ReadWaiter {
public:
  ReadWaiter();
  ~ReadWaiter();
  ReadWaiter(const ReadWaiter&) = delete;
  ReadWaiter& operator=(const ReadWaiter&) = delete;

  // Starts watching the socket for data and for its end.
  void watch(NativeSocket s);
  // Waits until the socket may be read or the wait (none when negative) is
  // over; false when shutdownAndWake ended the wait.
  bool wait(NativeSocket s, std::chrono::milliseconds wait);
  // Shuts the socket down both ways and wakes a waiting reader.
  void shutdownAndWake(NativeSocket s);

  struct Native;

private:
  std::unique_ptr<Native> native;
};

// The flags for send: no signal for a peer that has gone, where the
// platform would raise one.
extern const int sendFlags;

// The text of a failed name look-up's code (the getaddrinfo result).
std::string lookupErrorText(int rc);

// "ip" of a socket address, without brackets, and its port.
std::pair<std::string, int> addressText(const sockaddr* sa);

}  // namespace skarvell::net
