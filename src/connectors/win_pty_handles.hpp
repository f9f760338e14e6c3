#pragma once
// Owners for what a pseudo-console session acquires: kernel handles, the
// pseudo console itself and a process-thread attribute list. Each releases
// its resource when it goes out of scope unless it was handed on.
#include <windows.h>

#include <memory>
#include <utility>

#include "connectors/pseudo_console_api.hpp"

namespace skarvell {

class ownedHandle {
public:
  ownedHandle() = default;
  explicit ownedHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ownedHandle(ownedHandle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  ownedHandle& operator=(ownedHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.h_, nullptr));
    return *this;
  }
  ownedHandle(const ownedHandle&) = delete;
  ownedHandle& operator=(const ownedHandle&) = delete;
  ~ownedHandle() { reset(); }

  HANDLE get() const { return h_; }
  HANDLE* out() {
    reset();
    return &h_;
  }
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset(HANDLE h = nullptr) {
    if (h_) CloseHandle(h_);
    h_ = h;
  }
  explicit operator bool() const { return h_ != nullptr; }

private:
  HANDLE h_ = nullptr;
};

class ownedPseudoConsole {
public:
  ownedPseudoConsole() = default;
  ownedPseudoConsole(HPCON pc, void(WINAPI* close)(HPCON)) : pc_(pc), close_(close) {}
  ownedPseudoConsole(ownedPseudoConsole&& other) noexcept
      : pc_(std::exchange(other.pc_, nullptr)), close_(other.close_) {}
  ownedPseudoConsole& operator=(ownedPseudoConsole&& other) noexcept {
    if (this != &other) {
      reset();
      pc_ = std::exchange(other.pc_, nullptr);
      close_ = other.close_;
    }
    return *this;
  }
  ownedPseudoConsole(const ownedPseudoConsole&) = delete;
  ownedPseudoConsole& operator=(const ownedPseudoConsole&) = delete;
  ~ownedPseudoConsole() { reset(); }

  HPCON get() const { return pc_; }
  void reset() {
    if (pc_ && close_) close_(pc_);
    pc_ = nullptr;
  }
  explicit operator bool() const { return pc_ != nullptr; }

private:
  HPCON pc_ = nullptr;
  void(WINAPI* close_)(HPCON) = nullptr;
};

// A process-thread attribute list in a buffer of its own; deleted (when it
// was initialized) and freed on the way out.
class procThreadAttributes {
public:
  procThreadAttributes() = default;
  procThreadAttributes(const procThreadAttributes&) = delete;
  procThreadAttributes& operator=(const procThreadAttributes&) = delete;
  ~procThreadAttributes() {
    if (initialized_) DeleteProcThreadAttributeList(list());
  }

  // Allocates size bytes and initializes a list of count attributes in them.
  bool initialize(SIZE_T size, DWORD count) {
    buffer_ = std::make_unique<unsigned char[]>(size);
    SIZE_T n = size;
    initialized_ = InitializeProcThreadAttributeList(list(), count, 0, &n) != 0;
    return initialized_;
  }
  LPPROC_THREAD_ATTRIBUTE_LIST list() const {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.get());
  }

private:
  std::unique_ptr<unsigned char[]> buffer_;
  bool initialized_ = false;
};

}  // namespace skarvell
