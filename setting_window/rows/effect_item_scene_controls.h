#pragma once
// The rows that refer to another scene of the project: the scene row (label button with the
// scene menu, the scene's name) and the mask row (label button with the source menu: a file
// or a scene; a value button with the figures). Every change is one undo step.
#include <cstdint>
#include <string>

#include "effect/effect_item_integer.h"
#include "effect/effect_item_mask_select.h"
#include "setting_window/rows/effect_item_base_control.h"
#include "ui/controls/text_button_control.h"
#include "ui/controls/text_control.h"
#include "ui/menu_base.h"

namespace Component {

class EffectItemSceneControl : public EffectItemControl<Effect::EffectItemScene> {
 public:
  EffectItemSceneControl(Window::WindowControlContainer& parent, ItemRowBlock& block,
                         Effect::EffectItem& item);

  // The other scenes as radio items; false (and nothing added) when the project has none
  // besides the root and the current scene.
  bool buildSceneMenu(Window::BaseMenu& menu);
  // The label's press: the scene menu, or a hint that scenes appear once one is added.
  void showSceneMenu();
  void setScene(int32_t id);
  void updateValue() override;

  Control::TextButtonControl label;
  Control::TextControl sceneName;
};

class EffectItemMaskSelectControl : public EffectItemControl<Effect::EffectItemMaskSelect>,
                                    public EffectItemSelectBase {
 public:
  EffectItemMaskSelectControl(Window::WindowControlContainer& parent, ItemRowBlock& block,
                              Effect::EffectItem& item);

  // "ファイルから選択", then the other scenes as radio items.
  void buildSourceMenu(Window::BaseMenu& menu);
  void showSourceMenu();
  // The open dialog with the media readers' image filter, at the mask's file.
  void chooseFile();
  // A figure (the first one for a value the list lacks).
  void selectIndex(int32_t value) override;
  void selectScene(int32_t id);
  // A non-empty path becomes the mask's file.
  void updateFile(const std::string& path) override;
  void updateValue() override;

  Control::TextButtonControl label;
  Control::TextButtonWheelControl valueButton;

 private:
  // Runs a change of the mask in one undo step, then shows or hides the companion check.
  void changeMask(const std::function<void()>& change);
};

// What the mask row's value button shows: the file's name, the figure's or the scene's.
std::string maskDisplayName(const Effect::EffectItemMaskSelect& item);

}  // namespace Component
