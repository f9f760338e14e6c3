#include <algorithm>
#include <mutex>

#include "common/error.hpp"
#include "common/owned_handle_win.hpp"
#include "net/socket_platform.hpp"

namespace skarvell::net {

void ensureSocketsReady() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

int lastSocketError() { return WSAGetLastError(); }

bool isWouldBlock(int err) { return err == WSAEWOULDBLOCK; }

bool isInProgress(int err) { return err == WSAEWOULDBLOCK || err == WSAEINPROGRESS; }

bool setNonBlocking(NativeSocket s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}

void closeSocket(NativeSocket s) { closesocket(s); }

WaitResult waitSocket(NativeSocket s, bool forWrite, std::chrono::milliseconds timeout) {
  if (timeout.count() < 0) timeout = std::chrono::milliseconds(0);
  // select, unlike WSAPoll on older systems, reports a failed connect.
  fd_set rw, ex;
  FD_ZERO(&rw);
  FD_ZERO(&ex);
  FD_SET(s, &rw);
  FD_SET(s, &ex);
  timeval tv;
  tv.tv_sec = static_cast<long>(timeout.count() / 1000);
  tv.tv_usec = static_cast<long>((timeout.count() % 1000) * 1000);
  const int r = select(0, forWrite ? nullptr : &rw, forWrite ? &rw : nullptr, &ex, &tv);
  if (r < 0) return WaitResult::failed;
  return r == 0 ? WaitResult::timeout : WaitResult::ready;
}

// A WSAEVENT is an ordinary event handle, so the one handle owner keeps both.
struct ReadWaiter::Native {
  OwnedHandle netEvent{WSACreateEvent()};    // FD_READ / FD_CLOSE of the socket
  OwnedHandle closeEvent{WSACreateEvent()};  // set by shutdownAndWake
};

ReadWaiter::ReadWaiter() : native(std::make_unique<Native>()) {}
ReadWaiter::~ReadWaiter() = default;

void ReadWaiter::watch(NativeSocket s) {
  WSAEventSelect(s, native->netEvent.get(), FD_READ | FD_CLOSE);
}

bool ReadWaiter::wait(NativeSocket, std::chrono::milliseconds wait) {
  HANDLE events[2] = {native->closeEvent.get(), native->netEvent.get()};
  const DWORD ms = wait.count() < 0 ? INFINITE
                                    : static_cast<DWORD>(std::min<long long>(wait.count(), 0x7ffffffe));
  const DWORD r = WaitForMultipleObjects(2, events, FALSE, ms);
  if (r == WAIT_OBJECT_0) return false;
  // Only the reader resets the network event; the next recv re-arms FD_READ.
  if (r == WAIT_OBJECT_0 + 1) WSAResetEvent(native->netEvent.get());
  return true;
}

void ReadWaiter::shutdownAndWake(NativeSocket s) {
  shutdown(s, SD_BOTH);
  SetEvent(native->closeEvent.get());
}

const int sendFlags = 0;

std::string lookupErrorText(int rc) { return platformErrorText(rc); }

}  // namespace skarvell::net
