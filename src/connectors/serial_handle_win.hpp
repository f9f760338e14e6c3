#pragma once
// The owner of the kernel handles of the serial console: files, pipes,
// events and processes.
#include <windows.h>

namespace skarvell {

// Owns one kernel handle; both INVALID_HANDLE_VALUE and null mean none.
class WinHandle {
public:
  WinHandle() = default;
  explicit WinHandle(HANDLE h) : h_(h) {}
  ~WinHandle() { reset(); }
  WinHandle(WinHandle&& other) noexcept : h_(other.release()) {}
  WinHandle& operator=(WinHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  WinHandle(const WinHandle&) = delete;
  WinHandle& operator=(const WinHandle&) = delete;

  HANDLE get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void reset(HANDLE h = nullptr) {
    if (valid()) CloseHandle(h_);
    h_ = h;
  }

private:
  HANDLE h_ = nullptr;
};

}  // namespace skarvell
