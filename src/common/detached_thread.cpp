#include "common/detached_thread.hpp"

#include <cerrno>
#include <memory>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <thread>
#endif

#include "common/unexpected.hpp"

namespace skarvell {
namespace {

// Nothing thrown by the work may leave the thread: that would end the program.
void runGuarded(std::function<void()>& work) noexcept {
  try {
    work();
  } catch (...) {
    reportCurrentException("A background task failed");
  }
}

}  // namespace

#ifdef _WIN32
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
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}
#else
void runDetached(std::function<void()> work) {
  std::thread([work = std::move(work)]() mutable { runGuarded(work); }).detach();
}
#endif

}  // namespace skarvell
