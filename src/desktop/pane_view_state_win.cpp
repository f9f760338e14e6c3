#include "desktop/pane_view_state_win.hpp"

#include <algorithm>
#include <list>

namespace skarvell {
namespace {

// A window property names the entry a view belongs to: a handle reused by
// a new window carries none (or another), so the new view does not inherit
// the old one's cursor or selection. The system drops the property with its
// window.
constexpr wchar_t entryProperty[] = L"SkarvellPaneViewState";

struct Entry {
  HWND view;
  ULONG_PTR id;
  PaneViewState state;
};

std::list<Entry>& entries() {
  static std::list<Entry> all;
  return all;
}

bool alive(const Entry& entry) {
  return IsWindow(entry.view) && reinterpret_cast<ULONG_PTR>(GetPropW(entry.view, entryProperty)) == entry.id;
}

}  // namespace

void forEachPaneViewState(const std::function<void(HWND, PaneViewState&)>& f) {
  for (auto& entry : entries())
    if (alive(entry)) f(entry.view, entry.state);
}

PaneViewState& paneViewState(HWND view) {
  auto& all = entries();
  for (auto& entry : all)
    if (entry.view == view && alive(entry)) return entry.state;
  all.remove_if([](const Entry& e) { return !alive(e); });
  static ULONG_PTR lastId = 0;
  const ULONG_PTR id = ++lastId;
  SetPropW(view, entryProperty, reinterpret_cast<HANDLE>(id));
  all.push_back({view, id, {}});
  return all.back().state;
}

}  // namespace skarvell
