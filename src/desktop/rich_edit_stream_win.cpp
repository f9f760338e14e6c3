/*
 * Hands RTF held in memory to a rich edit, which calls readSource repeatedly while SendMessageW
 * runs, so the source can live on the stack.
 */
#include "desktop/rich_edit_stream_win.hpp"

#include <richedit.h>

#include <algorithm>
#include <cstring>

namespace skarvell {
namespace {

struct Source {
  std::string_view rest;
};

DWORD CALLBACK readSource(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
  auto* source = reinterpret_cast<Source*>(cookie);
  // With 10 bytes left and 4096 wanted this gives 10; the next call gives 0, which ends the
  // stream.
  const std::size_t n = std::min(source->rest.size(), static_cast<std::size_t>(std::max(wanted, 0L)));
  std::memcpy(buffer, source->rest.data(), n);
  source->rest.remove_prefix(n);
  *given = static_cast<LONG>(n);
  return 0;
}

}  // namespace

bool streamRtfIntoSelection(HWND view, std::string_view rtf) {
  Source source{rtf};
  EDITSTREAM stream{};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
  stream.pfnCallback = readSource;
  SendMessageW(view, EM_STREAMIN, SF_RTF | SFF_SELECTION, reinterpret_cast<LPARAM>(&stream));
  return stream.dwError == 0;
}

}  // namespace skarvell
