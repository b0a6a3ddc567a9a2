#pragma once
// The rows that take a file: the file row (label button with the open dialog, the file's
// name) and the list-or-file row (label button with the open dialog, a value button with
// the list's entries or the chosen file's name), which figure choices use too. A file comes
// from the row's own dialog or is dropped on the block; the effect is told of it, and a file
// the effect refuses leaves the item as it was. Every change is one undo step.
#include <string>

#include "effect/effect_item_combo_file.h"
#include "effect/effect_item_file.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "ui/controls/text_button_control.h"
#include "ui/controls/text_control.h"

namespace Component {

class EffectItemFileControl : public EffectItemControl<Effect::EffectItemFile> {
 public:
  EffectItemFileControl(Window::WindowControlContainer& parent, ItemRowBlock& block,
                        Effect::EffectItem& item);

  // The open dialog at the current path; a cancel clears the file when the item asks so.
  void chooseFile();
  // The path (an empty one too) becomes the item's file.
  void updateFile(const std::string& path) override;
  void updateValue() override;

  Control::TextButtonControl label;
  Control::TextControl fileName;
};

class EffectItemComboFileControl : public EffectItemControl<Effect::EffectItemComboFile>,
                                   public EffectItemSelectBase {
 public:
  EffectItemComboFileControl(Window::WindowControlContainer& parent, ItemRowBlock& block,
                             Effect::EffectItem& item);

  // The open dialog at the custom path; a cancel changes nothing.
  void chooseFile();
  // A non-empty path becomes the custom file and deselects the list entry.
  void updateFile(const std::string& path) override;
  // The entry (the first one for a value the list lacks); the custom file is dropped.
  void selectIndex(int32_t value) override;
  void updateValue() override;

  Control::TextButtonControl label;
  Control::TextButtonWheelControl valueButton;
};

// The last component of a path ("/a/b.png" gives "b.png").
std::string fileNamePart(const std::string& path);

}  // namespace Component
