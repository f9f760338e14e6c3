#include "desktop/pane_view_state_win.hpp"

#include <list>

namespace skarvell {
namespace {

// Looked up by handle alone, since output looks up a view's state on every
// change and a window property is a request to the Wine server. A view
// forgets its state when it goes (forgetPaneView, from its subclass); for
// a view that never had the subclass, a window property names the entry its
// window belongs to, checked once per round over all views: a handle reused
// by a new window carries none, so the entry is dropped there and the new
// view starts afresh. The system drops the property with its window.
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
  auto& all = entries();
  all.remove_if([](const Entry& e) { return !alive(e); });
  for (auto& entry : all) f(entry.view, entry.state);
}

PaneViewState& paneViewState(HWND view) {
  auto& all = entries();
  for (auto& entry : all)
    if (entry.view == view) return entry.state;
  static ULONG_PTR lastId = 0;
  const ULONG_PTR id = ++lastId;
  SetPropW(view, entryProperty, reinterpret_cast<HANDLE>(id));
  all.push_back({view, id, {}});
  return all.back().state;
}

void forgetPaneView(HWND view) {
  entries().remove_if([view](const Entry& e) { return e.view == view; });
  RemovePropW(view, entryProperty);
}

}  // namespace skarvell
