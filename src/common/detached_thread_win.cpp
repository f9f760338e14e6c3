#include "common/detached_thread.hpp"

#include <process.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "common/owned_handle_win.hpp"

namespace skarvell {
namespace {

unsigned __stdcall detachedMain(void* param) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(param));
  runGuarded(*work);
  return 0;
}

}  // namespace

void runDetached(std::function<void()> work) {
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  // _beginthreadex (not CreateThread) so the C runtime is set up for the thread.
  const auto handle = _beginthreadex(nullptr, 0, detachedMain, owned.get(), 0, nullptr);
  if (handle == 0) throw std::system_error(errno, std::generic_category(), "thread creation");
  owned.release();  // the thread owns it now
  OwnedHandle thread(reinterpret_cast<HANDLE>(handle));  // nobody waits for it
}

}  // namespace skarvell
