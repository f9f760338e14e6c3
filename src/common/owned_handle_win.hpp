#pragma once
// The one owner of a kernel handle (file, pipe, event, process, thread).
// Windows has two values for "no handle": CreateFile and friends fail with
// INVALID_HANDLE_VALUE, most other calls with null. The owner takes either as
// empty and keeps null, so an empty owner never closes anything and every
// caller tests for a handle one way (valid() or the bool conversion).
#include <windows.h>

#include <utility>

namespace skarvell {

class OwnedHandle {
public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE h) : handleValue(empty(h) ? nullptr : h) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handleValue(other.release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  HANDLE get() const { return handleValue; }
  bool valid() const { return handleValue != nullptr; }
  explicit operator bool() const { return valid(); }

  // Closes the handle held, if any, and gives the place for a call that
  // returns a new one through a pointer (CreatePipe).
  HANDLE* out() {
    reset();
    return &handleValue;
  }
  HANDLE release() { return std::exchange(handleValue, nullptr); }
  void reset(HANDLE h = nullptr) {
    if (handleValue) CloseHandle(handleValue);
    handleValue = empty(h) ? nullptr : h;
  }

private:
  static bool empty(HANDLE h) { return h == nullptr || h == INVALID_HANDLE_VALUE; }

  HANDLE handleValue = nullptr;
};

}  // namespace skarvell
