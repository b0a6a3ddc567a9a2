/*
 * Makes the row for an effect's item and attaches hover actions to rows that already exist, using
 * the block to find the right owner or row.
 */
#include "setting_window/window/item_control_factory.h"

#include <utility>

#include "setting_window/rows/effect_item_base_control.h"
#include "setting_window/rows/item_row_factory.h"
#include "setting_window/window/effect_setting.h"

namespace Component {

std::shared_ptr<EffectItemBaseControl> SettingItemControlFactory::createControl(
    Effect::ControlKind, Window::WindowControlContainer& parent, EffectSetting& block,
    Effect::EffectItem& item) {
  // The rows of an output shown in its input's block belong to the output.
  return createItemRow(parent, block.rowBlockFor(item), item);
}

bool SettingBlockRowAccess::setHoverAction(EffectSetting& block, const Effect::EffectItem& item,
                                           std::function<void()> action) {
  // Rows are made again with the block, so an action lasts only as long as its row and must be set
  // again after a rebuild.
  EffectItemBaseControl* row = block.findItemControl(&item);
  if (!row) return false;
  row->hoverAction = std::move(action);
  return true;
}

}  // namespace Component
