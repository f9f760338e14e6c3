#pragma once
// Owners of GDI objects and of what a device context has selected: each
// object is deleted, and each selection undone, exactly once, when its owner
// goes. User-interface thread only.
#include <windows.h>

#include <utility>

namespace skarvell {

// Owns one font, brush, pen or bitmap: whatever DeleteObject frees. A null
// owner owns nothing.
template <class Handle>
class GdiObject {
public:
  GdiObject() = default;
  explicit GdiObject(Handle object) : gdiHandle(object) {}
  ~GdiObject() { reset(); }
  GdiObject(GdiObject&& other) noexcept : gdiHandle(std::exchange(other.gdiHandle, nullptr)) {}
  GdiObject& operator=(GdiObject&& other) noexcept {
    if (this != &other) reset(std::exchange(other.gdiHandle, nullptr));
    return *this;
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  Handle get() const { return gdiHandle; }
  explicit operator bool() const { return gdiHandle != nullptr; }
  // Deletes the object owned so far and owns `object` instead.
  void reset(Handle object = nullptr) {
    if (gdiHandle != nullptr) DeleteObject(gdiHandle);
    gdiHandle = object;
  }

private:
  Handle gdiHandle = nullptr;
};

using GdiFont = GdiObject<HFONT>;
using GdiBrush = GdiObject<HBRUSH>;
using GdiPen = GdiObject<HPEN>;
using GdiBitmap = GdiObject<HBITMAP>;

// Selects an object into a device context for one scope, then selects back
// what was there before (nothing when the selection failed). An object is
// never deleted while selected: declare its owner before the selection.
class GdiSelection {
public:
  GdiSelection(HDC dc, HGDIOBJ object) : deviceContext(dc), kept(SelectObject(dc, object)) {}
  ~GdiSelection() {
    if (kept != nullptr && kept != HGDI_ERROR) SelectObject(deviceContext, kept);
  }
  GdiSelection(const GdiSelection&) = delete;
  GdiSelection& operator=(const GdiSelection&) = delete;

private:
  HDC deviceContext;
  HGDIOBJ kept;
};

}  // namespace skarvell
