// The timeline's context menus: the option menu every part of the timeline ends with, and
// the scene button's menus.
#include <memory>

#include "main_window/timeline/edit_component.h"
#include "main_window/timeline/grid_temp_dialog.h"
#include "main_window/timeline/timeline_paint.h"
#include "system/log.h"
#include "ui/menu_popup.h"

namespace Component {
namespace {

// Flips a 0/1 setting.
void toggle(int32_t& key) { key = key ? 0 : 1; }

// An item that flips a setting and is checked while it is on.
void insertToggle(Window::BaseMenu& menu, const char* text, int32_t& key,
                  std::function<void()> after = {}) {
  // The item holds a reference to the setting, so the setting must outlive the menu. The value is
  // flipped before the follow-up runs, so a repaint there sees the new state.
  menu.insertItem(text, [&key, after = std::move(after)] {
        toggle(key);
        if (after) after();
      })
      .setCheck([&key] { return key != 0; });
}

}  // namespace

EditComponent::SceneButtonControl::SceneButtonControl(Window::WindowControl& parent)
    : TextButtonControl(parent, 0, 2, -3, -4, kTrimmed) {
  acceptsContextMenu = true;
}

// The menu acts on the scene that is current when it opens; without an edit service no menu
// appears.
void EditComponent::SceneButtonControl::procContextMenu(int32_t, int32_t) {
  Edit::EditService* edit = Edit::EditService::instance();
  if (!edit) return;
  Window::PopupMenu menu;
  edit->appendSceneMenu(edit->currentScene()->id, menu);
  menu.show();
}

void EditComponent::SceneButtonControl::procMouseHover() {
  if (Edit::EditService* edit = Edit::EditService::instance())
    edit->currentScene()->showInfoTooltip();
}

void EditComponent::showSceneListMenu() {
  Window::PopupMenu menu;
  // The current id is copied once for the whole menu, and each item keeps its scene's id, not the
  // loop's reference, which ends with its iteration.
  const int32_t current = scene().id;
  for (const std::shared_ptr<Edit::Scene>& each : editService->project.getSortedScenes()) {
    const int32_t id = each->id;
    menu.insertItem(each->name, [this, id] { editService->updateScene(id); })
        .setRadioCheck()
        .setCheck([id, current] { return id == current; });
  }
  menu.show();
}

void EditComponent::createPopupMenu(Window::BaseMenu& menu) { appendOptionMenu(menu); }

void EditComponent::toggleTempoGrid() {
  toggle(settings.tempoGrid);
  // Logged after the flip, so the entry shows the state now in force.
  System::Log::info("Edit::EditCommand::setTempoGrid", "set tempo grid enable=%d",
                    settings.tempoGrid);
  procPaint();
}

void EditComponent::editTempoGrid() {
  Dialog::GridTempDialog dialog;
  // A dialog that reports false ends here without a repaint.
  if (!dialog.open(settings.tempoBeatPerMinute, settings.tempoBeatTime, settings.tempoOffsetTime))
    return;
  procPaint();
}

void EditComponent::appendOptionMenu(Window::BaseMenu& menu) {
  const auto repaint = [this] { procPaint(); };
  menu.insertItem("グリッド(BPM)の表示", [this] { toggleTempoGrid(); })
      .setCheck([this] { return settings.tempoGrid != 0; });
  menu.insertSeparator();
  {
    Window::BaseMenu options(menu, "オプション");
    options.insertItem("グリッド(BPM)の設定", [this] { editTempoGrid(); });
    options.insertSeparator();
    // The switches below write to two places: those reached through this reference belong to the
    // edit service and are shared with its other users, while those in the window's own settings
    // concern the timeline alone.
    Edit::EditSettings& edit = editService->settings;
    insertToggle(options, "シングルクリックでオブジェクトをフォーカス(レイヤー)",
                 edit.singleClickFocusLayerObject);
    insertToggle(options, "クリック時にオブジェクトのグループを選択(レイヤー)",
                 edit.clickLayerObjectSelectGroup);
    insertToggle(options, "オブジェクトのスナップ(レイヤー)", edit.layerObjectMoveSnap);
    insertToggle(options, "マウスホイールで縦スクロール(レイヤー)", settings.layerWheelMode);
    insertToggle(options, "中間点追加・分割を現在のフレームで行う",
                 edit.addSectionSplitByCursorFrame);
    insertToggle(options, "オブジェクト名を常に先頭から表示", settings.displayObjectNameFromHead);
    insertToggle(options, "オブジェクトの区間変更時に時間を表示", settings.showMoveObjectTime);
    // Hands over the repaint as follow-up, so the change shows as soon as the item is chosen.
    insertToggle(options, "対象レイヤー範囲を表示", settings.displayLayerRange, repaint);
  }
  // The qualified name calls the base version directly. A plain createPopupMenu call would reach
  // this class's override, which calls appendOptionMenu again without end.
  WindowClient::createPopupMenu(menu);
}

}  // namespace Component
