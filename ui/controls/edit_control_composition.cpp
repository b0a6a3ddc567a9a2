// The edit control's input-method composition: the text being composed is shown at the
// caret until the input method commits it, without becoming part of the stored text.
#include <algorithm>

#include "ui/controls/control_paint.h"
#include "ui/controls/edit_control.h"

namespace Control {

void EditControl::procImeComposition(const std::u16string& preedit, int32_t cursor) {
  const int32_t size = static_cast<int32_t>(preedit.size());
  const int32_t at = cursor < 0 ? -1 : std::min(cursor, size);
  if (preedit == composition_ && (preedit.empty() || at == compositionCursor_)) return;
  composition_ = preedit;
  compositionCursor_ = preedit.empty() ? 0 : at;
  // The text itself is unchanged: no change callback, and an empty composition (cancelled)
  // shows the field as it was.
  updateTextLayout();
  showChangedCaret();
}

void EditControl::commitComposition() {
  if (composition_.empty()) return;
  const std::u16string composed = composition_;
  if (mouseService) mouseService->resetImeComposition();
  insertComposed(composed);
}

int32_t EditControl::shownCaret() const {
  if (composition_.empty()) return caret;
  const int32_t size = static_cast<int32_t>(composition_.size());
  return caret + (compositionCursor_ < 0 ? size : compositionCursor_);
}

int32_t EditControl::shownIndex(int32_t index, bool rangeEnd) const {
  if (composition_.empty() || index < caret || (rangeEnd && index == caret)) return index;
  return index + static_cast<int32_t>(composition_.size());
}

}  // namespace Control
