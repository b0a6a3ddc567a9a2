/*
 * Fills the Edit menu item by item in display order, giving each an action and, where it applies,
 * an enable test and a key. Building reads no scene state: the lambdas and functions handed to the
 * items look up the edit service, the current scene and the undo service when they run. The enable
 * tests lean on a few shared predicates over the target objects, the selection and the frame
 * range. The actions pass the cursor frame on to the edit commands, the timeline component or the
 * helpers in EditMenuActions, so this code changes no scene field itself.
 */
#include "menu/edit_menu.h"

#include <algorithm>
#include <functional>
#include <string>

#include "edit/edit_command_group.h"
#include "edit/edit_command_length.h"
#include "edit/edit_command_object.h"
#include "edit/edit_command_section.h"
#include "edit/edit_command_split.h"
#include "edit/edit_menu_predicates.h"
#include "edit/edit_service.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "main_window/timeline/edit_component.h"
#include "menu/edit_menu_actions.h"
#include "render/picture_copy.h"
#include "ui/keyboard_code.h"

namespace Menu {
namespace {

using Window::KeyCode;
namespace Actions = EditMenuActions;

// The tests and actions run long after the menu was built: each reaches the services and
// the current scene as they are then, and does nothing without them.
Edit::EditService* edit() { return Edit::EditService::instance(); }

// A borrowed pointer for use within one call, null without a service or a current scene. It is
// fetched anew each time because the current scene can change between two uses of the menu.
const Edit::Scene* scene() {
  auto* service = edit();
  return service && service->currentScene() ? service->currentScene().get() : nullptr;
}

// Gives 0 when there is no scene, so a caller cannot tell that case from a cursor standing on
// frame 0.
int cursorFrame() {
  const Edit::Scene* current = scene();
  return current ? current->cursorFrame : 0;
}

// Wraps a function that computes a frame from the scene. It runs when the item is used, so with
// the cursor on frame 10 the next-frame item asks for 11. The service needs no second test, since
// a non-null scene was reached through it.
std::function<void()> moveCursorTo(std::function<int(const Edit::Scene&)> frame) {
  return [frame = std::move(frame)] {
    if (const Edit::Scene* current = scene()) edit()->setCursorFrame(frame(*current));
  };
}

// A custom move by the amount text of the setting that `amount` picks, forward or back.
std::function<void()> moveCustom(std::string Edit::EditSettings::*amount, int direction) {
  // The capture holds a pointer to the settings member, not its text, so an amount changed in the
  // settings dialog counts from the next move without rebuilding the menu.
  return [amount, direction] {
    if (auto* service = edit()) service->moveCursorFrame(service->settings.*amount, direction);
  };
}

bool hasTargets() {
  const Edit::Scene* current = scene();
  return current && !current->targetObjects().empty();
}

// Whether the test made for the cursor frame holds for a target object.
bool anyTargetAtCursor(Edit::ObjectPredicate (*makeTest)(int)) {
  // The test is made afresh at each query because it carries the frame it was made for; one made
  // while building the menu would keep the old cursor frame.
  const Edit::Scene* current = scene();
  return current && current->anyTargetObject(makeTest(current->cursorFrame));
}

// A midpoint lies exactly on the frame and its section, or a later one, could take one.
Edit::ObjectPredicate canDeleteSectionAt(int frame) {
  // The midpoint test is created once in the capture and then reused for each object it is asked
  // about.
  return [frame, onMidpoint = Edit::hasMidpointAt(frame)](Edit::Object* object) {
    return onMidpoint(object) && object->hasSplittableSection(frame);
  };
}

// A selection takes precedence over the focus object: if anything is selected, each selected
// object must have a group, and the focus is not consulted. Two grouped objects and one ungrouped
// one therefore disable the item.
bool canClearGroup() {
  const Edit::Scene* current = scene();
  if (!current) return false;
  const auto& selected = current->selection.objects;
  // The test for an empty selection has to come first, as all_of over an empty range is true and
  // would enable the item with nothing selected.
  if (!selected.empty())
    return std::all_of(selected.begin(), selected.end(),
                       [](const auto& object) { return object->group != nullptr; });
  // With no selection the focus object decides, provided its layer is not -1.
  const auto& focus = current->focusObject;
  return focus && focus->layer != -1 && focus->group;
}

// Frame 0 is a valid side of a range and a negative value means unset, hence the comparison with
// >= 0 on both sides.
bool rangeSelected() {
  const Edit::Scene* current = scene();
  return current && current->selectedFrameStart >= 0 && current->selectedFrameEnd >= 0;
}

bool canUndo() {
  auto* undo = Undo::UndoService::instance();
  return undo && undo->canUndo();
}

bool canRedo() {
  auto* undo = Undo::UndoService::instance();
  return undo && undo->canRedo();
}

// The frame range belongs to the timeline window, which completes a negative side.
void setFrameRange(int start, int end) {
  if (auto* timeline = Component::EditComponent::instance()) timeline->setFrameRange(start, end);
}

// Inserts the submenu at the point the parent menu has reached, so the place of the call in
// initialize decides where it appears.
void declareMoveMenu(Window::BaseMenu& menu) {
  Window::BaseMenu move(menu, "移動");
  move.insertItem("次のフレームに移動",
                  moveCursorTo([](const Edit::Scene& s) { return s.cursorFrame + 1; }))
      .setShortcut(0x27);
  move.insertItem("前のフレームに移動",
                  moveCursorTo([](const Edit::Scene& s) { return s.cursorFrame - 1; }))
      .setShortcut(0x25);
  // The section jumps leave the choice of the frame to the edit commands, whereas the items around
  // them compute it from the scene.
  move.insertItem("次のセクションに移動", [] { Edit::EditCommand::jumpNextSection(); })
      .setShortcut(0x28);
  move.insertItem("前のセクションに移動", [] { Edit::EditCommand::jumpPrevSection(); })
      .setShortcut(0x26);
  move.insertItem("先頭のフレームに移動", moveCursorTo([](const Edit::Scene&) { return 0; }))
      .setShortcut(0x24);
  // A negative lastFrame() is raised to 0, so this item does not ask for a frame before the start.
  move.insertItem("最後のフレームに移動", moveCursorTo([](const Edit::Scene& s) {
                    return std::max(s.lastFrame(), 0);
                  })).setShortcut(0x23);
  move.insertItem("選択開始フレームに移動", Actions::moveToRangeStart).setShortcut(0);
  move.insertItem("選択終了フレームに移動", Actions::moveToRangeEnd).setShortcut(0);
  move.insertSeparator();
  // The four custom amounts, each forward and back; only A comes with keys.
  using Settings = Edit::EditSettings;
  // One row per amount: the letter that ends both item texts, the settings member with the amount,
  // and the keys for each direction, 0 leaving the item without one.
  struct Custom {
    const char* letter;
    std::string Settings::*amount;
    int forwardKey, backKey;
  };
  const Custom customs[] = {{"A", &Settings::customMoveFrameA, 0x22, 0x21},
                            {"B", &Settings::customMoveFrameB, 0, 0},
                            {"C", &Settings::customMoveFrameC, 0, 0},
                            {"D", &Settings::customMoveFrameD, 0, 0}};
  // Each row gives two items with directions 1 and -1. moveCustom copies the member pointer into
  // its closure, so the actions do not depend on this local table after the function returns.
  for (const Custom& custom : customs) {
    move.insertItem(std::string("カスタムフレーム次移動") + custom.letter,
                    moveCustom(custom.amount, 1))
        .setShortcut(custom.forwardKey);
    move.insertItem(std::string("カスタムフレーム前移動") + custom.letter,
                    moveCustom(custom.amount, -1))
        .setShortcut(custom.backKey);
  }
  move.insertSeparator();
  move.insertItem("指定時間に移動", [] { Edit::EditCommand::jumpToTime(); }).setShortcut(0);
}

void declareRangeMenu(Window::BaseMenu& menu) {
  Window::BaseMenu range(menu, "フレーム範囲選択");
  // Only one side is known here; the -1 leaves the other to the timeline window. With the cursor
  // on frame 40 this passes (40, -1), and the next item passes (-1, 40).
  range.insertItem("現在のフレームを選択開始フレームにする",
                   [] { setFrameRange(cursorFrame(), -1); })
      .setShortcut(0xDB);
  range.insertItem("現在のフレームを選択終了フレームにする",
                   [] { setFrameRange(-1, cursorFrame()); })
      .setShortcut(0xDD);
  // Two negative sides clear the range, which is why the item is enabled only while both sides are
  // set.
  range.insertItem("フレーム範囲選択を解除", [] { setFrameRange(-1, -1); })
      .setEnable(rangeSelected)
      .setShortcut(0);
}

}  // namespace

// MainMenu registers this as the builder of its menu. Items, separators and submenus appear in the
// order of the calls below.
void EditMenu::initialize() {
  Window::BaseMenu& menu = targetMenu();
  declareMoveMenu(menu);
  menu.insertSeparator();
  menu.insertItem("オブジェクトを切り取り", [] { Edit::EditCommand::cutObject(); })
      .setEnable(hasTargets)
      .setShortcut(KeyCode::kCtrl | 'X');
  menu.insertItem("オブジェクトをコピー", [] { Edit::EditCommand::copyObject(); })
      .setEnable(hasTargets)
      .setShortcut(KeyCode::kCtrl | 'C');
  // Pasting needs a filled clipboard rather than target objects, so it works with nothing
  // selected. The service is tested before its clipboard is read.
  menu.insertItem("オブジェクトを貼り付け", [] { Edit::EditCommand::pasteObjectAt(); })
      .setEnable([] { return edit() && !edit()->clipboard.empty(); })
      .setShortcut(KeyCode::kCtrl | 'V');
  menu.insertItem("オブジェクトを削除", [] { Edit::EditCommand::deleteObject(); })
      .setEnable(hasTargets)
      .setShortcut(0x2E);
  menu.insertSeparator();
  // The enable test and the action each read the cursor frame at their own time, so the split uses
  // the frame current when the command runs.
  menu.insertItem("オブジェクトを分割", [] { Edit::EditCommand::splitObject(cursorFrame()); })
      .setEnable([] { return anyTargetAtCursor(Edit::canSplitAt); })
      .setShortcut('S');
  menu.insertItem("オブジェクトを複製", [] { Edit::EditCommand::duplicateObject(); })
      .setEnable(hasTargets)
      .setShortcut(KeyCode::kCtrl | 'D');
  menu.insertItem("オブジェクトの長さを変更", [] { Edit::EditCommand::changeObjectLength(); })
      .setEnable(hasTargets)
      .setShortcut(0);
  menu.insertSeparator();
  // The flag is the only difference between the two copies: true asks for the transparent
  // background. Neither has an enable test, and without a scene frame 0 is passed.
  menu.insertItem("クリップボードにイメージをコピー",
                  [] { Render::copyFrameToClipboard(cursorFrame(), false); })
      .setShortcut(0);
  menu.insertItem("クリップボードにイメージをコピー(背景透過)",
                  [] { Render::copyFrameToClipboard(cursorFrame(), true); })
      .setShortcut(0);
  menu.insertSeparator();
  menu.insertItem("オブジェクトの中間点を追加",
                  [] { Edit::EditCommand::createSectionAtFrame(cursorFrame()); })
      .setEnable([] { return anyTargetAtCursor(Edit::canAddSectionAt); })
      .setShortcut('P');
  // Deleting has a stricter test than adding: some target must have a midpoint exactly on the
  // cursor frame, not merely cover it.
  menu.insertItem("オブジェクトの中間点を削除",
                  [] { Edit::EditCommand::deleteSectionAtFrame(cursorFrame()); })
      .setEnable([] { return anyTargetAtCursor(canDeleteSectionAt); })
      .setShortcut(0);
  menu.insertSeparator();
  // Counts the selection alone, since a group needs at least two members; a focus object without a
  // selection does not enable it.
  menu.insertItem("オブジェクトのグループ化", [] { Edit::EditCommand::setGroup(); })
      .setEnable([] { return scene() && scene()->selection.objects.size() >= 2; })
      .setShortcut(KeyCode::kCtrl | 'G');
  menu.insertItem("オブジェクトのグループ解除", [] { Edit::EditCommand::clearGroup(); })
      .setEnable(canClearGroup)
      .setShortcut(KeyCode::kCtrl | KeyCode::kShift | 'G');
  menu.insertSeparator();
  menu.insertItem("オブジェクトの表示・非表示", Actions::toggleVisibility)
      .setEnable(hasTargets)
      .setShortcut(0);
  menu.insertSeparator();
  declareRangeMenu(menu);
  menu.insertSeparator();
  // These three focus items carry no enable test because their actions do nothing when there is no
  // scene or no fitting object.
  menu.insertItem("現在のフレームのオブジェクトを選択", Actions::focusAtCursor)
      .setShortcut(0x09);
  menu.insertItem("次のオブジェクトを選択", Actions::focusNextOnLayer).setShortcut(0xBE);
  menu.insertItem("前のオブジェクトを選択", Actions::focusPreviousOnLayer).setShortcut(0xBC);
  menu.insertSeparator();
  // The action looks the undo service up again instead of relying on the enable test, which ran at
  // another time.
  menu.insertItem("元に戻す", [] {
        if (auto* undo = Undo::UndoService::instance()) undo->undo();
      })
      .setEnable(canUndo)
      .setShortcut(KeyCode::kCtrl | 'Z');
  menu.insertItem("やり直し", [] {
        if (auto* undo = Undo::UndoService::instance()) undo->redo();
      })
      .setEnable(canRedo)
      .setShortcut(KeyCode::kCtrl | KeyCode::kShift | 'Z');
  menu.insertSeparator();
  menu.insertItem("キャッシュを破棄", Actions::discardCaches).setShortcut(0x74);
}

}  // namespace Menu
