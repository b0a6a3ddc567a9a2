#pragma once
// One block of the object setting window: an effect (or an input with the output after it)
// with its title bar and one row per parameter item. The block offers the effect's menu,
// reorders filters when dragged, and hands a dropped file to its first file row.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/effect_base.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "setting_window/rows/item_row_block.h"
#include "setting_window/window/effect_setting_header.h"
#include "ui/controls/rect_control.h"
#include "ui/window_control.h"

namespace Undo {
class UndoService;
}  // namespace Undo

namespace Window {
class BaseMenu;
}  // namespace Window

namespace Component {

class SettingComponent;

class EffectSetting : public Window::WindowControlRenderTarget, public ItemRowBlock {
 public:
  EffectSetting(SettingComponent& window, Window::WindowControlContainer& container,
                std::shared_ptr<Effect::EffectBase> effect,
                std::shared_ptr<Effect::EffectBase> secondEffect = {});
  ~EffectSetting() override;
  EffectSetting(const EffectSetting&) = delete;
  EffectSetting& operator=(const EffectSetting&) = delete;

  void procLButtonDown(int32_t x, int32_t y) override;
  void procMouseDrag(int32_t dx, int32_t dy) override;
  void procCaptureCancel() override;
  void procContextMenu(int32_t x, int32_t y) override;
  bool procDragOver(int32_t x, int32_t y, Window::DropData& data) override;
  bool procDrop(int32_t x, int32_t y, Window::DropData& data) override;
  void procPaint() override;
  void procMove() override;

  // Makes the rows again (none while the effect is folded).
  void buildRows();
  void createTitleButtons();
  // Shows the effects' names again: a value (a figure's shape, a file) may rename them.
  void updateTitle();
  // The row of the item, or null.
  EffectItemBaseControl* findItemControl(const Effect::EffectItem* item) const;
  // The first row of a file or figure item, or null.
  EffectItemBaseControl* findFileRow() const;
  // Paints a control's body for the effect: highlighted, hovered or plain.
  void paintBody(Window::WindowControlRenderTarget& control, const Effect::EffectBase* effect,
                 bool hover);
  // The block the rows of the item belong to: the second effect's for its items.
  ItemRowBlock& rowBlockFor(const Effect::EffectItem& item);

  // The block's menu items (before the window's options), for the shown object.
  void fillMenu(Window::BaseMenu& menu);
  // Puts the definition's defaults back into the block's effects, as one undo step.
  void setDefaultSetting();
  // Makes the current parameters the definitions' defaults (`save`), or deletes them.
  void saveDefaultFiles(bool save);
  // The object alias of the whole object (the first block) or the block's effect alias.
  static void saveObjectAlias(const std::shared_ptr<Edit::Object>& object, bool withFrame);
  void saveEffectAlias();
  // Folds every effect of the shown object, or unfolds all when all are folded.
  void toggleFoldAll();
  void toggleFold();

  // The block's effect's index in the shown object's chain, or -1.
  int32_t chainIndex() const;
  // Whether a drag may move the block: a filter next to another filter.
  bool isMovable() const;
  // One step of a drag `offset` pixels below the block's top: a swap with the neighbour
  // when the pointer passed far enough. True when it swapped.
  bool dragTo(int32_t offset);
  // The drag's undo step, opened once with the chain as it was.
  void recordMoveUndo();
  void setActive(bool on);

  // The effect being dragged or whose menu is open; null otherwise.
  static const Effect::EffectBase* highlightedEffect;

  SettingComponent* settingWindow;
  bool moved = false;
  bool active = false;
  std::shared_ptr<Effect::EffectBase> secondEffect;
  // What the rows of the second effect see as their block.
  ItemRowBlock secondBlock;
  Window::WindowControlContainer children;
  LayoutControl titleLine;
  Control::RectControl separator;
  EffectSettingHeader titleBar;
  std::vector<std::shared_ptr<EffectItemBaseControl>> rows;

 private:
  // The effect's name, with the output's after it in brackets.
  std::string titleOfEffects() const;

  Undo::UndoService* undoService;
  int32_t pressWindowY_ = 0;  // where the drag's press was, in window coordinates
};

}  // namespace Component
