#include "desktop/pane_view_face_win.hpp"

#include <cstdint>
#include <vector>

#include "desktop/gdi_owners.hpp"
#include "desktop/sfnt_copy.hpp"

namespace skarvell {
namespace {

// The copy's family: a name no installed font has, so that Wine finds the
// copy and not the font it was made from.
constexpr wchar_t copyFamily[] = L"Skarvell Pane Text";
constexpr SfntTag glyphPositioning = {'G', 'P', 'O', 'S'};

bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The screen's device context for one scope.
class ScreenDc {
public:
  ScreenDc() : dc(GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc != nullptr) ReleaseDC(nullptr, dc);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const { return dc; }

private:
  HDC dc;
};

// A font registered for this process alone, removed when the owner goes.
class PrivateFont {
public:
  PrivateFont() = default;
  explicit PrivateFont(HANDLE registered) : handle(registered) {}
  ~PrivateFont() {
    if (handle != nullptr) RemoveFontMemResourceEx(handle);
  }
  PrivateFont(const PrivateFont&) = delete;
  PrivateFont& operator=(const PrivateFont&) = delete;
  explicit operator bool() const { return handle != nullptr; }

private:
  HANDLE handle = nullptr;
};

// The whole file of the font that `asked` resolves to; empty when there is
// none to read.
std::vector<std::uint8_t> resolvedFontFile(const LOGFONTW& asked) {
  const GdiFont font(CreateFontIndirectW(&asked));
  const ScreenDc screen;
  if (!font || screen.get() == nullptr) return {};
  const GdiSelection selected(screen.get(), font.get());
  const DWORD size = GetFontData(screen.get(), 0, 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0) return {};
  std::vector<std::uint8_t> file(size);
  if (GetFontData(screen.get(), 0, 0, file.data(), size) != size) return {};
  return file;
}

PrivateFont registerCopyOf(const LOGFONTW& asked) {
  const std::vector<std::uint8_t> file = resolvedFontFile(asked);
  std::u16string family;
  for (const wchar_t* c = copyFamily; *c != L'\0'; ++c) family.push_back(static_cast<char16_t>(*c));
  std::vector<std::uint8_t> copy = renamedSfntWithout(file, family, {&glyphPositioning, 1});
  if (copy.empty()) return {};
  DWORD faces = 0;
  // The system keeps its own copy of the bytes.
  return PrivateFont(AddFontMemResourceEx(copy.data(), static_cast<DWORD>(copy.size()), nullptr, &faces));
}

}  // namespace

std::wstring paneViewFace(const LOGFONTW& asked) {
  if (!underWine()) return asked.lfFaceName;
  // Made from what the first view asks for; every view asks for the same.
  static const PrivateFont copy = registerCopyOf(asked);
  return copy ? copyFamily : asked.lfFaceName;
}

}  // namespace skarvell
