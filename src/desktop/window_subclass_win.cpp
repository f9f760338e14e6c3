#include "desktop/window_subclass_win.hpp"

#include <algorithm>
#include <vector>

namespace skarvell {
namespace {

struct Entry {
  HWND window;
  WindowSubclass subclass;
};

// The user-interface thread's subclassed windows: a few, so a scan finds one
// faster than anything that would need a request to the window system.
std::vector<Entry>& subclassed() {
  thread_local std::vector<Entry> entries;
  return entries;
}

auto ofWindow(HWND window) {
  return [window](const Entry& e) { return e.window == window; };
}

LRESULT CALLBACK subclassTrampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::vector<Entry>& entries = subclassed();
  const auto it = std::find_if(entries.begin(), entries.end(), ofWindow(window));
  if (it == entries.end()) return DefWindowProcW(window, message, wParam, lParam);
  // A copy: the procedure may subclass or destroy other windows, which moves the table.
  const WindowSubclass subclass = it->subclass;
  if (message == WM_NCDESTROY) {
    // The window's own procedure goes back first, so nothing after this
    // reaches the table; the table's entry goes when the procedure is done
    // with its data.
    // (Unless someone subclassed the window after us: theirs stays in front.)
    if (GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(subclassTrampoline))
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass.earlier));
    const LRESULT result = subclass.procedure(subclass, window, message, wParam, lParam);
    std::erase_if(entries, ofWindow(window));
    return result;
  }
  return subclass.procedure(subclass, window, message, wParam, lParam);
}

}  // namespace

bool installSubclass(HWND window, SubclassProcedure procedure, void* data) {
  if (window == nullptr || procedure == nullptr) return false;
  // Another thread's window would run its messages against that thread's
  // table, where this subclass is not.
  if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return false;
  std::vector<Entry>& entries = subclassed();
  if (std::any_of(entries.begin(), entries.end(), ofWindow(window))) return false;
  entries.push_back({window, {procedure, nullptr, data}});
  // The entry is in place before the window can call the new procedure.
  SetLastError(0);
  const LONG_PTR earlier =
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassTrampoline));
  if (earlier == 0 && GetLastError() != 0) {
    entries.pop_back();
    return false;
  }
  entries.back().subclass.earlier = reinterpret_cast<WNDPROC>(earlier);  // nothing ran between
  return true;
}

std::size_t subclassedWindowCount() { return subclassed().size(); }

LRESULT passOn(const WindowSubclass& subclass, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(subclass.earlier, window, message, wParam, lParam);
}

}  // namespace skarvell
