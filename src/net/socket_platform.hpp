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
using socket_t = SOCKET;
inline constexpr socket_t invalidSocket = INVALID_SOCKET;
#else
using socket_t = int;
inline constexpr socket_t invalidSocket = -1;
#endif

void ensureSocketsReady();
int lastSocketError();
bool isWouldBlock(int err);
bool isInProgress(int err);
void setNonBlocking(socket_t s);
void closeSocket(socket_t s);

// Owns one socket; closes it when destroyed.
class SocketHandle {
public:
  SocketHandle() = default;
  explicit SocketHandle(socket_t s) : socketValue(s) {}
  SocketHandle(SocketHandle&& o) noexcept : socketValue(std::exchange(o.socketValue, invalidSocket)) {}
  SocketHandle& operator=(SocketHandle&& o) noexcept {
    if (this != &o) reset(std::exchange(o.socketValue, invalidSocket));
    return *this;
  }
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  ~SocketHandle() { reset(); }

  socket_t get() const { return socketValue; }
  bool valid() const { return socketValue != invalidSocket; }
  void reset(socket_t s = invalidSocket) {
    if (socketValue != invalidSocket) closeSocket(socketValue);
    socketValue = s;
  }

private:
  socket_t socketValue = invalidSocket;
};

enum class WaitResult { ready, timeout, failed };

// Waits until the socket is readable (or writable), or an error is pending on it.
WaitResult waitSocket(socket_t s, bool forWrite, std::chrono::milliseconds timeout);

// Lets a reader blocked on a socket be woken at once by Close on another
// thread.
class ReadWaiter {
public:
  ReadWaiter();
  ~ReadWaiter();
  ReadWaiter(const ReadWaiter&) = delete;
  ReadWaiter& operator=(const ReadWaiter&) = delete;

  // Starts watching the socket for data and for its end.
  void watch(socket_t s);
  // Waits until the socket may be read or the wait (none when negative) is
  // over; false when shutdownAndWake ended the wait.
  bool wait(socket_t s, std::chrono::milliseconds wait);
  // Shuts the socket down both ways and wakes a waiting reader.
  void shutdownAndWake(socket_t s);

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
