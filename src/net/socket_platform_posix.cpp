/*
 * Implements the socket layer with poll, fcntl and errno. A wait tells only that something may
 * have happened; the caller finds out what by its next call on the socket.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.hpp"
#include "net/socket_platform.hpp"

namespace skarvell::net {

void ensureSocketsReady() {}

int lastSocketError() { return errno; }

bool isWouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

// A connect interrupted by a signal goes on in the background, so EINTR is waited out like
// EINPROGRESS.
bool isInProgress(int err) { return err == EINPROGRESS || err == EINTR; }

bool setNonBlocking(NativeSocket s) {
  const int flags = fcntl(s, F_GETFL, 0);
  return flags != -1 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

void closeSocket(NativeSocket s) { ::close(s); }

WaitResult waitSocket(NativeSocket s, bool forWrite, std::chrono::milliseconds timeout) {
  if (timeout.count() < 0) timeout = std::chrono::milliseconds(0);
  pollfd p{};
  p.fd = s;
  p.events = forWrite ? POLLOUT : POLLIN;
  const long long ms = timeout.count();
  const int r = ::poll(&p, 1, ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms));
  // A signal counts as a timeout, which sends the caller round its loop to work out the time left.
  if (r < 0 && errno == EINTR) return WaitResult::timeout;
  if (r < 0) return WaitResult::failed;
  return r == 0 ? WaitResult::timeout : WaitResult::ready;
}

struct ReadWaiter::Native {};

ReadWaiter::ReadWaiter() = default;
ReadWaiter::~ReadWaiter() = default;

void ReadWaiter::watch(NativeSocket) {}

bool ReadWaiter::wait(NativeSocket s, std::chrono::milliseconds wait) {
  // shutdown() in shutdownAndWake wakes this poll at once; the reader then
  // sees the connection closed.
  waitSocket(s, false, wait.count() < 0 ? std::chrono::milliseconds(0x7fffffff) : wait);
  // True even after a shutdown: Read learns of that from its closed flag on the next pass.
  return true;
}

void ReadWaiter::shutdownAndWake(NativeSocket s) { shutdown(s, SHUT_RDWR); }

#ifdef MSG_NOSIGNAL
const int sendFlags = MSG_NOSIGNAL;
#else
const int sendFlags = 0;
#endif

// With EAI_SYSTEM the cause is in errno, so this must run right after getaddrinfo, on the same
// thread.
std::string lookupErrorText(int rc) {
  return rc == EAI_SYSTEM ? platformErrorText(errno) : gai_strerror(rc);
}

}  // namespace skarvell::net
