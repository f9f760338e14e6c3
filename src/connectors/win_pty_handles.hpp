#pragma once
// Owners for what a pseudo-console session acquires: kernel handles and the
// attribute list (the common owners), and the pseudo console itself. Each
// releases its resource when it goes out of scope unless it was handed on.
#include <windows.h>

#include <utility>

#include "common/owned_handle_win.hpp"
#include "common/proc_thread_attributes_win.hpp"
#include "connectors/pseudo_console_api.hpp"

namespace skarvell {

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

}  // namespace skarvell
