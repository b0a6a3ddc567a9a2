/*
 * Shows one scene as a row and turns mouse input into scene switches, reordering and menu
 * commands. A press sets pressed_ and starts a drag; drag moves go to followPointer, which swaps
 * the row with a neighbour, and a release without movement switches the scene. The order lives in
 * the scene itself as displayOrder, read and written through the sort key. Switching scenes or
 * running a menu command can destroy the row, so those calls come last in their methods.
 */
#include "main_window/lists/scene_button_control.h"

#include <algorithm>

#include "edit/edit_service.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "main_window/lists/list_row_paint.h"
#include "main_window/lists/scene_list_component.h"
#include "ui/menu_popup.h"

namespace Component {

SceneButtonControl::SceneButtonControl(SceneListComponent& window,
                                       Control::ListItemControl& owner,
                                       std::shared_ptr<Edit::Scene> scene)
    : ButtonControl(owner.itemContainer, 0, 0, 0, listItemHeight() + 2),
      ListItemBase(owner),
      window_(&window),
      scene_(std::move(scene)) {
  // Neighbouring rows reach this row's rectangle through this pointer when they work out a swap.
  control = this;
  acceptsContextMenu = true;
}

SceneButtonControl::~SceneButtonControl() { scene_.reset(); }

int32_t SceneButtonControl::getSortKey() { return scene_->displayOrder; }

void SceneButtonControl::setSortKey(int32_t key) {
  // An unchanged key returns early, so laying out the same order again does not mark the project
  // as changed.
  if (scene_->displayOrder == key) return;
  scene_->displayOrder = key;
  // The scenes' order is kept in the project's file: a new order is unsaved until saved.
  if (auto* undo = Undo::UndoService::instance()) undo->markChanged();
}

// The scene with id 0 is the root scene.
bool SceneButtonControl::canMove() { return scene_->id != 0; }

void SceneButtonControl::procLButtonDown(int32_t, int32_t) {
  pressed_ = true;
  if (mouseService && mouseService->pressedTarget() == this) {
    // The root scene's row cannot move: its press only shows that.
    if (canMove())
      mouseService->beginDrag(-fullRect.x, -fullRect.y, Window::MouseCursor::SizeNS);
    else
      mouseService->beginDrag(0, 0, Window::MouseCursor::No);
  }
  redraw();
}

void SceneButtonControl::procMouseDrag(int32_t, int32_t dy) {
  if (!pressed_ || !canMove()) return;
  followPointer(dy);
}

// Moves at most one place per call. For rows 32 high, moving down needs a distance above min(32,
// 32) + 4 = 36, and moving up one below 0 - 4 = -4. A swap at 37 that shifts the row down by 32
// leaves a distance of 5, which is within both limits, so the row does not jump back. The tests
// for the first and last index keep the neighbour lookup in range.
void SceneButtonControl::followPointer(int32_t y) {
  const int32_t index = list->findItem(this);
  const auto count = static_cast<int32_t>(list->items.size());
  if (index < 0 || count <= 1) return;
  const int32_t distance = y - fullRect.y;
  const int32_t height = fullRect.height;
  if (distance >= 0) {
    if (index == count - 1) return;
    ListItemBase& next = *list->items[static_cast<std::size_t>(index) + 1];
    const int32_t nextHeight = next.control->fullRect.height;
    if (distance > std::min(nextHeight, (height + nextHeight) / 2) + 4) swapOrder(next);
  } else {
    if (index == 0) return;
    ListItemBase& previous = *list->items[static_cast<std::size_t>(index) - 1];
    const int32_t previousHeight = previous.control->fullRect.height;
    if (distance < std::min((height - previousHeight) / 2, 0) - 4) swapOrder(previous);
  }
}

void SceneButtonControl::procLButtonUp(int32_t, int32_t) {
  pressed_ = false;
  redraw();
  // A release after movement ends a drag and must not switch the scene as well.
  if (mouseService && mouseService->isMoved()) return;
  // Switching rebuilds the list, which destroys this row: nothing of it is used afterwards.
  const int32_t id = scene_->id;
  if (Edit::EditService* edit = Edit::EditService::instance()) edit->updateScene(id);
}

// A cancelled press just clears the pressed look; the scene is not switched.
void SceneButtonControl::procCaptureCancel() {
  pressed_ = false;
  redraw();
}

void SceneButtonControl::buildContextMenu(Window::BaseMenu& menu) {
  if (Edit::EditService* edit = Edit::EditService::instance())
    edit->appendSceneMenu(scene_->id, menu);
  menu.insertSeparator();
  window_->createPopupMenu(menu);
}

void SceneButtonControl::procContextMenu(int32_t, int32_t) {
  Window::PopupMenu menu;
  buildContextMenu(menu);
  // The flag is set before the menu shows, so the row keeps its pressed look while the menu is
  // open.
  if (!menuOpen_) {
    menuOpen_ = true;
    redraw();
  }
  // The chosen command runs after the closing callback and may rebuild the list, which
  // destroys this row: nothing of it is used after show.
  menu.show([this] {
    menuOpen_ = false;
    redraw();
  });
}

void SceneButtonControl::procMouseHover() { scene_->showInfoTooltip(); }

// The first match wins. The current scene's row keeps the selected brush even while it is pressed,
// hovered or has its menu open, and an open menu comes before the disabled state.
const Media::Brush& SceneButtonControl::bodyBrush(Window::StyleBrushList& brushes) const {
  const Edit::EditService* edit = Edit::EditService::instance();
  if (edit && edit->currentScene() == scene_) return *brushes.ButtonBodySelect.get();
  if (menuOpen_) return *brushes.ButtonBodyPress.get();
  if (!enabled) return *brushes.ButtonBodyDisable.get();
  if (pressed_) return *brushes.ButtonBodyPress.get();
  if (hovered) return *brushes.ButtonBodyHover.get();
  return *brushes.ButtonBody.get();
}

void SceneButtonControl::procPaint() {
  if (!Control::isPaintable(*this)) return;
  Control::ControlDrawScope scope(*this);
  const Media::Bitmap* icon = drawing.bitmaps ? drawing.bitmaps->Movie.get() : nullptr;
  // The row has no buttons at its end, so the last argument leaves out a single item height: 300
  // wide with an item height of 30 gives 270.
  paintListRow(scope, *this, bodyBrush(scope.brushes()), icon, scene_->name,
               scope.width() - listItemHeight());
}

}  // namespace Component
