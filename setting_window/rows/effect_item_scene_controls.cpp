/*
 * Runs two setting rows through which an effect item refers to another scene: one stores just a
 * scene id, the other a mask that can be a file, a figure or a scene. Both fill their menus from
 * the same filtered scene list, and a choice ends in a setter that writes the item inside runEdit.
 * The texts on the rows are derived from the item, so updateValue has to follow a write or the row
 * keeps showing the old choice.
 */
#include "setting_window/rows/effect_item_scene_controls.h"

#include <QCursor>
#include <memory>
#include <vector>

#include "builtin/input/input_file_filters.h"
#include "edit/edit_service.h"
#include "edit/scene.h"
#include "effect/effect_item_check.h"
#include "setting_window/rows/choice_list.h"
#include "setting_window/rows/effect_item_file_controls.h"
#include "system/setting_service.h"
#include "ui/file_dialog.h"
#include "ui/menu_popup.h"
#include "ui/tool_tips.h"

namespace Component {
namespace {

// How far below the pointer a hint goes: the height of the pointer.
constexpr int kCursorHeight = 20;

// The scenes a row may refer to: every scene but the root and the current one, in display
// order.
std::vector<std::shared_ptr<Edit::Scene>> otherScenes(const Edit::EditService& edit) {
  // With scenes 0, 1, 2 and 3 in the project and scene 2 current, the result holds 1 and 3. The
  // current scene is recognised by its pointer, the root by its id 0.
  std::vector<std::shared_ptr<Edit::Scene>> scenes;
  const auto& current = edit.currentScene();
  for (const auto& scene : edit.project.getSortedScenes())
    if (scene && scene->id != 0 && scene != current) scenes.push_back(scene);
  return scenes;
}

// A scene's name in menus and rows; an unnamed scene goes by its default name.
std::string sceneLabel(const Edit::Scene& scene) {
  return scene.name.empty() ? Edit::getDefaultSceneName(scene.id) : scene.name;
}

// The scenes as radio items, `current` marked; a choice hands the id to `choose`.
void addSceneItems(Window::BaseMenu& menu, const std::vector<std::shared_ptr<Edit::Scene>>& scenes,
                   const std::function<int32_t()>& current,
                   const std::function<void(int32_t)>& choose) {
  for (const auto& scene : scenes) {
    // The callbacks run after the loop has moved on, so they capture a copy of the id. The check
    // mark asks `current` when it is evaluated instead of storing the value the item had when the
    // menu was built.
    const int32_t id = scene->id;
    menu.insertItem(sceneLabel(*scene), [choose, id] { choose(id); })
        .setRadioCheck()
        .setCheck([current, id] { return current() == id; });
  }
}

}  // namespace

EffectItemSceneControl::EffectItemSceneControl(Window::WindowControlContainer& parent,
                                               ItemRowBlock& rowBlock,
                                               Effect::EffectItem& sceneItem)
    : EffectItemControl(parent, rowBlock, Setting::Style::settingItemHeightPlus2, sceneItem),
      label(layout, 0, 0, headerWidth, 0, Control::TextButtonControl::kCentred),
      sceneName(layout, headerWidth + marginWidth, 0, 0, 0, "", Control::TextControl::kTrimmed) {
  label.text = translatedName(*item);
  label.clickCallback = [this](Control::ButtonControl&) { showSceneMenu(); };
  updateValue();
}

bool EffectItemSceneControl::buildSceneMenu(Window::BaseMenu& menu) {
  const auto scenes = otherScenes(*editService);
  if (scenes.empty()) return false;
  addSceneItems(
      menu, scenes, [this] { return item->value; }, [this](int32_t id) { setScene(id); });
  return true;
}

void EffectItemSceneControl::showSceneMenu() {
  Window::PopupMenu menu;
  if (buildSceneMenu(menu)) {
    menu.show();
    return;
  }
  // The offset keeps the hint from being covered by the pointer: with the pointer at (100, 200)
  // the hint is placed at (100, 220).
  Window::ToolTips::show(QCursor::pos() + QPoint(0, kCursorHeight),
                         "シーンを追加すると表示されます", 3000);
}

void EffectItemSceneControl::setScene(int32_t id) {
  runEdit(true, [&](Edit::UpdateSection& scope) {
    // The id is stored before the effect is told, so an effect that reads the item during the
    // notification finds the new scene.
    item->value = id;
    notifyItemChange(*block->effect, scope, *item);
    updateValue();
  });
}

void EffectItemSceneControl::updateValue() {
  // 0 can stand for "no scene chosen" because otherScenes leaves the root, whose id is 0, out of
  // the menu.
  if (item->value == 0) {
    sceneName.text = translated("未選択");
    return;
  }
  // Without an edit service the name stays empty and takes the same path as an unnamed scene: the
  // row shows the default name made from the id.
  const std::string name = editService ? editService->getSceneName(item->value) : "";
  sceneName.text = name.empty() ? Edit::getDefaultSceneName(item->value) : name;
}

std::string maskDisplayName(const Effect::EffectItemMaskSelect& item) {
  // Negative values mark an unused source, and a scene wins over a figure. Figure -1 with scene -1
  // shows the file, figure 2 with scene -1 shows the figure, and scene 3 shows the scene whatever
  // the figure is.
  if (item.figure < 0 && item.scene < 0) return fileNamePart(item.path);
  if (item.scene < 0) return shownChoiceName(item.list->entries, item.figure);
  const Edit::EditService* edit = Edit::EditService::instance();
  return edit ? edit->getSceneName(item.scene) : "";
}

EffectItemMaskSelectControl::EffectItemMaskSelectControl(Window::WindowControlContainer& parent,
                                                         ItemRowBlock& rowBlock,
                                                         Effect::EffectItem& maskItem)
    : EffectItemControl(parent, rowBlock, Setting::Style::settingItemHeightPlus2, maskItem),
      label(layout, 0, 0, headerWidth, 0, Control::TextButtonControl::kCentred),
      valueButton(layout, headerWidth + marginWidth, 0, 0, 0,
                  Control::TextButtonControl::kDropDown) {
  label.text = translatedName(*item);
  label.clickCallback = [this](Control::ButtonControl&) { showSourceMenu(); };
  // The spelled-out return type makes the lambda return a reference to the item's list; a deduced
  // type would return a copy.
  attachChoiceList(
      *this, valueButton, [this]() -> const ChoiceEntries& { return item->list->entries; },
      [this] { return item->figure; });
  updateValue();
}

void EffectItemMaskSelectControl::buildSourceMenu(Window::BaseMenu& menu) {
  menu.insertItem("ファイルから選択", [this] { chooseFile(); });
  const auto scenes = otherScenes(*editService);
  if (scenes.empty()) return;
  menu.insertSeparator();
  addSceneItems(
      menu, scenes, [this] { return item->scene; }, [this](int32_t id) { selectScene(id); });
}

void EffectItemMaskSelectControl::showSourceMenu() {
  Window::PopupMenu menu;
  buildSourceMenu(menu);
  menu.show();
}

void EffectItemMaskSelectControl::chooseFile() {
  // The dialog gets a copy of the path, so the item keeps its mask unless the dialog reports a
  // choice and updateFile stores it.
  std::string path = item->path;
  if (Window::showOpenFileDialog(path, Effect::InputFileFilters::image())) updateFile(path);
}

void EffectItemMaskSelectControl::selectIndex(int32_t value) {
  changeMask([&] { item->selectFigure(value); });
}

void EffectItemMaskSelectControl::selectScene(int32_t id) {
  changeMask([&] { item->selectScene(id); });
}

void EffectItemMaskSelectControl::updateFile(const std::string& path) {
  changeMask([&] { item->setFilePath(path); });
}

void EffectItemMaskSelectControl::changeMask(const std::function<void()>& change) {
  runEdit(true, [&](Edit::UpdateSection& scope) {
    // The change has to come first: the companion's visibility below is worked out from the scene
    // the item holds afterwards.
    change();
    // The companion check ("match the scene's length") has a row only while a scene is
    // the mask: the block is built again with or without it.
    for (Effect::EffectItem* other : block->effect->items) {
      // The companion is found by identity, and the cast relies on fitLength pointing to a check
      // item. If it is not among the effect's items, the loop ends without touching a flag.
      if (other != item->fitLength) continue;
      auto& companion = static_cast<Effect::EffectItemCheck&>(*other);
      const bool sceneMask = item->scene >= 0;
      // Going from scene 2 to scene 5 leaves the check visible, so no rebuild is requested; going
      // from a file to scene 2 flips it and requests one.
      if (companion.shown == sceneMask) break;
      // createItemRow reads this flag when it makes the row, so the new value shows only once the
      // block is built again.
      companion.shown = sceneMask;
      scope.rebuildEffectSetting = true;
      scope.updateTimeSetting = true;
      scope.updateColorSetting = true;
      scope.updateTextSetting = true;
      break;
    }
    updateValue();
  });
}

void EffectItemMaskSelectControl::updateValue() { valueButton.text = maskDisplayName(*item); }

}  // namespace Component
