#pragma once
// Runs work on a thread of its own that nobody joins.
//
// On Windows the thread is a native one: the pthread layer that std::thread
// sits on with the MinGW posix thread model can hand a thread that is detached
// before it has started a dangling start argument, so the new thread would
// run freed memory (seen as crashes and as work that never ran under load).
// Elsewhere std::thread is detached as usual (detached_thread_win.cpp and
// detached_thread_posix.cpp).
#include <functional>

namespace skarvell {

// Throws std::system_error when no thread can be created, as std::thread does.
// Whatever the work throws is reported (common/unexpected.hpp), never let out
// of the thread.
void runDetached(std::function<void()> work);

// Runs work, reporting whatever it throws: nothing may leave a thread's entry,
// that would end the program. The thread entries of both platforms use it.
void runGuarded(std::function<void()>& work) noexcept;

}  // namespace skarvell
