#pragma once
// The one owner of a kernel handle (file, pipe, event, process, thread).
// Windows has two values for "no handle": CreateFile and friends fail with
// INVALID_HANDLE_VALUE, most other calls with null. The owner takes either as
// empty and keeps null, so an empty owner never closes anything and every
// caller tests for a handle one way (valid() or the bool conversion).
#include <windows.h>

#include <utility>

namespace skarvell {

class ownedHandle {
public:
  ownedHandle() = default;
  explicit ownedHandle(HANDLE h) : h_(empty(h) ? nullptr : h) {}
  ownedHandle(ownedHandle&& other) noexcept : h_(other.release()) {}
  ownedHandle& operator=(ownedHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ownedHandle(const ownedHandle&) = delete;
  ownedHandle& operator=(const ownedHandle&) = delete;
  ~ownedHandle() { reset(); }

  HANDLE get() const { return h_; }
  bool valid() const { return h_ != nullptr; }
  explicit operator bool() const { return valid(); }

  // Closes the handle held, if any, and gives the place for a call that
  // returns a new one through a pointer (CreatePipe).
  HANDLE* out() {
    reset();
    return &h_;
  }
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset(HANDLE h = nullptr) {
    if (h_) CloseHandle(h_);
    h_ = empty(h) ? nullptr : h;
  }

private:
  static bool empty(HANDLE h) { return h == nullptr || h == INVALID_HANDLE_VALUE; }

  HANDLE h_ = nullptr;
};

}  // namespace skarvell
