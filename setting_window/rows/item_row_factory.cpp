/*
 * Turns an item into the setting row that fits it by switching on the control kind the item
 * reports. The item's real type must match that kind, since the casts here are unchecked. An empty
 * pointer is a normal result meaning that the item has no row, so callers have to test for it.
 */
#include "setting_window/rows/item_row_factory.h"

#include "effect/effect_item_check.h"
#include "effect/effect_item_integer.h"
#include "effect/effect_item_number.h"
#include "setting_window/rows/effect_item_button_control.h"
#include "setting_window/rows/effect_item_check_controls.h"
#include "setting_window/rows/effect_item_color_control.h"
#include "setting_window/rows/effect_item_file_controls.h"
#include "setting_window/rows/effect_item_font_select_control.h"
#include "setting_window/rows/effect_item_integer_controls.h"
#include "setting_window/rows/effect_item_number_control.h"
#include "setting_window/rows/effect_item_scene_controls.h"
#include "setting_window/rows/effect_item_select_controls.h"
#include "setting_window/rows/effect_item_text_controls.h"

namespace Component {

// Makes a new row on each call and hands it to the caller without keeping it. Visibility is read
// only at this moment: a flag that changes later has no effect until the rows are made again,
// which is why changeMask in the mask row sets rebuildEffectSetting.
std::shared_ptr<EffectItemBaseControl> createItemRow(Window::WindowControlContainer& parent,
                                                     ItemRowBlock& block,
                                                     Effect::EffectItem& item) {
  switch (item.getControlKind()) {
    case Effect::ControlKind::Number:
      // The flag belongs to the derived class, so the kind has to be known before the item is cast
      // to read it.
      if (!static_cast<Effect::EffectItemNumber&>(item).visible) return {};
      return std::make_shared<EffectItemNumberControl>(parent, block, item);
    case Effect::ControlKind::Select:
      return std::make_shared<EffectItemSelectControl>(parent, block, item);
    case Effect::ControlKind::SelectButton:
      return std::make_shared<EffectItemSelectButtonControl>(parent, block, item);
    case Effect::ControlKind::Check:
      // For the check that accompanies a mask, changeMask sets this flag to true while a scene is
      // the mask and to false for a file or a figure.
      if (!static_cast<Effect::EffectItemCheck&>(item).shown) return {};
      return std::make_shared<EffectItemCheckControl>(parent, block, item);
    case Effect::ControlKind::CheckButton:
      return std::make_shared<EffectItemCheckButtonControl>(parent, block, item);
    case Effect::ControlKind::Button:
      return std::make_shared<EffectItemButtonControl>(parent, block, item);
    case Effect::ControlKind::Color:
      return std::make_shared<EffectItemColorControl>(parent, block, item);
    case Effect::ControlKind::Integer:
      return std::make_shared<EffectItemIntegerControl>(parent, block, item);
    case Effect::ControlKind::LayerRange:
      return std::make_shared<EffectItemLayerRangeControl>(parent, block, item);
    case Effect::ControlKind::String:
      return std::make_shared<EffectItemStringControl>(parent, block, item);
    case Effect::ControlKind::Text:
      return std::make_shared<EffectItemTextControl>(parent, block, item);
    case Effect::ControlKind::FontSelect:
      return std::make_shared<EffectItemFontSelectControl>(parent, block, item);
    case Effect::ControlKind::File:
      return std::make_shared<EffectItemFileControl>(parent, block, item);
    case Effect::ControlKind::ComboFile:
      return std::make_shared<EffectItemComboFileControl>(parent, block, item);
    case Effect::ControlKind::MaskSelect:
      return std::make_shared<EffectItemMaskSelectControl>(parent, block, item);
    case Effect::ControlKind::Scene:
      return std::make_shared<EffectItemSceneControl>(parent, block, item);
    // A kind without a case above gets no row and is not treated as an error.
    default:
      return {};
  }
}

}  // namespace Component
