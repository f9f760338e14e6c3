#include "connectors/pseudo_console_api.hpp"

namespace skarvell {
namespace {

template <class Fn>
void lookUp(HMODULE kernel, const char* name, Fn& slot) {
  // GetProcAddress hands back a generic function pointer; the entry's real
  // type is the one declared in the table.
  slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

PseudoConsoleApi lookUpSystem() {
  PseudoConsoleApi api;
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    lookUp(kernel, "CreatePseudoConsole", api.create);
    lookUp(kernel, "ResizePseudoConsole", api.resize);
    lookUp(kernel, "ClosePseudoConsole", api.close);
  }
  return api;
}

}  // namespace

const PseudoConsoleApi& systemPseudoConsole() {
  static const PseudoConsoleApi api = lookUpSystem();
  return api;
}

}  // namespace skarvell
