#pragma once
// The font row: a label button that opens the menu of the installed fonts (grouped as the
// font definitions say, the current font marked) and a value button with the shared list of
// every font. A choice is one undo step of the block's effect.
#include <cstdint>

#include "effect/effect_item_font_select.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "ui/controls/text_button_control.h"
#include "ui/menu_base.h"

namespace Media {
class FontDefine;
}  // namespace Media

namespace Component {

class EffectItemFontSelectControl : public EffectItemControl<Effect::EffectItemFontSelect>,
                                    public EffectItemSelectBase {
 public:
  EffectItemFontSelectControl(Window::WindowControlContainer& parent, ItemRowBlock& block,
                              Effect::EffectItem& item);

  // The font menu with the current font marked; a choice runs chooseFont.
  void buildFontMenu(Window::BaseMenu& menu);
  void showFontMenu();
  // The font of the menu by its name; a font the font list lacks gives the default font.
  void chooseFont(const Media::FontDefine& font);
  // The font (the list's first for a value the list lacks).
  void selectIndex(int32_t value) override;
  void updateValue() override;

  Control::TextButtonControl label;
  Control::TextButtonWheelControl valueButton;
};

}  // namespace Component
