/*
 * Has Windows allocate the text for a code and returns a UTF-8 copy.
 */
#include "common/system_message.hpp"

#include "common/wide_text_win.hpp"

namespace skarvell {

std::string systemMessage(int code) {
  std::string text;
  wchar_t* buffer = nullptr;
  // Without IGNORE_INSERTS, a text with placeholders such as %1 would call for arguments, and none
  // are passed.
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                      FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD len = FormatMessageW(flags, nullptr, static_cast<DWORD>(code), 0,
                                   reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (len > 0 && buffer) text = narrowText(std::wstring_view(buffer, len));
  if (buffer) LocalFree(buffer);
  return text;
}

}  // namespace skarvell
