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
class gdiObject {
public:
  gdiObject() = default;
  explicit gdiObject(Handle object) : object_(object) {}
  ~gdiObject() { reset(); }
  gdiObject(gdiObject&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  gdiObject& operator=(gdiObject&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  gdiObject(const gdiObject&) = delete;
  gdiObject& operator=(const gdiObject&) = delete;

  Handle get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Deletes the object owned so far and owns `object` instead.
  void reset(Handle object = nullptr) {
    if (object_ != nullptr) DeleteObject(object_);
    object_ = object;
  }

private:
  Handle object_ = nullptr;
};

using gdiFont = gdiObject<HFONT>;
using gdiBrush = gdiObject<HBRUSH>;
using gdiPen = gdiObject<HPEN>;
using gdiBitmap = gdiObject<HBITMAP>;

// Selects an object into a device context for one scope, then selects back
// what was there before (nothing when the selection failed). An object is
// never deleted while selected: declare its owner before the selection.
class gdiSelection {
public:
  gdiSelection(HDC dc, HGDIOBJ object) : dc_(dc), kept_(SelectObject(dc, object)) {}
  ~gdiSelection() {
    if (kept_ != nullptr && kept_ != HGDI_ERROR) SelectObject(dc_, kept_);
  }
  gdiSelection(const gdiSelection&) = delete;
  gdiSelection& operator=(const gdiSelection&) = delete;

private:
  HDC dc_;
  HGDIOBJ kept_;
};

}  // namespace skarvell
