#include "desktop/paste_question_win.hpp"

#include "desktop/window_helpers.hpp"
#include "panes/paste_text.hpp"

namespace skarvell {

bool askToPaste(HWND owner, std::string_view cleaned, std::size_t panes) {
  const WideText text = utf(pasteQuestion(cleaned, panes));
  return MessageBoxW(owner, text.get(), pasteQuestionCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace skarvell
