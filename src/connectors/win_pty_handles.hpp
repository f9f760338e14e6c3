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

class OwnedPseudoConsole {
public:
  OwnedPseudoConsole() = default;
  OwnedPseudoConsole(HPCON pc, void(WINAPI* close)(HPCON)) : pseudoConsole(pc), closeHandle(close) {}
  OwnedPseudoConsole(OwnedPseudoConsole&& other) noexcept
      : pseudoConsole(std::exchange(other.pseudoConsole, nullptr)), closeHandle(other.closeHandle) {}
  OwnedPseudoConsole& operator=(OwnedPseudoConsole&& other) noexcept {
    if (this != &other) {
      reset();
      pseudoConsole = std::exchange(other.pseudoConsole, nullptr);
      closeHandle = other.closeHandle;
    }
    return *this;
  }
  OwnedPseudoConsole(const OwnedPseudoConsole&) = delete;
  OwnedPseudoConsole& operator=(const OwnedPseudoConsole&) = delete;
  ~OwnedPseudoConsole() { reset(); }

  HPCON get() const { return pseudoConsole; }
  void reset() {
    if (pseudoConsole && closeHandle) closeHandle(pseudoConsole);
    pseudoConsole = nullptr;
  }
  explicit operator bool() const { return pseudoConsole != nullptr; }

private:
  HPCON pseudoConsole = nullptr;
  void(WINAPI* closeHandle)(HPCON) = nullptr;
};

}  // namespace skarvell
