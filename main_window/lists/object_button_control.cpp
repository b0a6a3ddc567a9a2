/*
 * Shows one timeline object as a row and turns input on it into edit commands. The row caches what
 * it needs from the object's first effect (icon, lock, tick) in setObject, which the list calls
 * again after changes, while the selection state is read afresh at each paint. Clicks and context
 * menus go through addToSelection, which also starts the Ctrl watch; the end of that watch or of a
 * press lets the edit service decide whether the selection stays. The lock and tick sit in a
 * container of their own that is laid out and painted by the row.
 */
#include "main_window/lists/object_button_control.h"

#include <QCursor>
#include <string_view>

#include "edit/edit_command_flag.h"
#include "edit/edit_service.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "effect/effect_base.h"
#include "main_window/layer_display_name.h"
#include "main_window/lists/list_row_paint.h"
#include "main_window/lists/object_list_component.h"
#include "ui/mouse_selection_input.h"
#include "ui/tool_tips.h"

namespace Component {
namespace {

constexpr int kCursorHeight = 32;

const Effect::EffectBase* firstEffect(const Edit::Object& object) {
  return object.effects.empty() ? nullptr : object.effects.front().get();
}

// A missing bitmap list gives null, so callers may pass the result on without an icon. Ids without
// a case fall back to the gear.
const Media::Bitmap* bitmapOf(Window::StyleBitmapList* bitmaps, int id) {
  if (!bitmaps) return nullptr;
  switch (id) {
    case ObjectIcon::kCamera: return bitmaps->Camera.get();
    case ObjectIcon::kSpeaker: return bitmaps->Speaker.get();
    case ObjectIcon::kLock: return bitmaps->Lock.get();
    case ObjectIcon::kUnlock: return bitmaps->Unlock.get();
    case ObjectIcon::kClipping: return bitmaps->Clipping.get();
    case ObjectIcon::kMovie: return bitmaps->Movie.get();
    case ObjectIcon::kPicture: return bitmaps->Picture.get();
    case ObjectIcon::kLink: return bitmaps->Link.get();
    case ObjectIcon::kSparkle: return bitmaps->Sparkle.get();
    case ObjectIcon::kText: return bitmaps->TextT.get();
    default: return bitmaps->Gear.get();
  }
}

Edit::Scene* currentScene() {
  Edit::EditService* edit = Edit::EditService::instance();
  return edit ? edit->currentScene().get() : nullptr;
}

}  // namespace

// The order of the tests decides. Clipping comes before the names, so a clipping object whose
// first effect is "テキスト" gets kClipping, not kText. The names come before the media type, so a
// "シーン" input gets kMovie even when its media type is audio. The names are compared literally and
// must match the effects' registered names.
int objectKindIcon(const Edit::Object& object) {
  const Effect::EffectBase* first = firstEffect(object);
  if (!first) return ObjectIcon::kGear;
  const std::string_view name = first->name;
  switch (first->effectType) {
    case Effect::EffectType::Input:
      if (object.clipping) return ObjectIcon::kClipping;
      if (name == "動画ファイル" || name == "シーン") return ObjectIcon::kMovie;
      if (name == "テキスト") return ObjectIcon::kText;
      if (first->mediaType == Effect::MediaType::Audio) return ObjectIcon::kSpeaker;
      return ObjectIcon::kPicture;
    case Effect::EffectType::Control:
      if (name == "カメラ制御") return ObjectIcon::kCamera;
      if (name == "グループ制御" || name == "グループ制御(音声)") return ObjectIcon::kLink;
      return ObjectIcon::kGear;
    case Effect::EffectType::Filter:
      return first->mediaType == Effect::MediaType::Video ? ObjectIcon::kSparkle
                                                          : ObjectIcon::kGear;
    default: return ObjectIcon::kGear;
  }
}

// The object must not be null: setObject ignores null, which would leave object_ empty for the
// methods that dereference it. With an item height of 30 the layout control starts at -54, the
// lock covers 0 to 24 in it and the tick box starts at 27, which leaves a gap of 3 pixels. The
// members are built in declaration order, and each needs the one before it as its parent.
ObjectButtonControl::ObjectButtonControl(ObjectListComponent& window,
                                         std::shared_ptr<Edit::Object> object)
    : ButtonControl(window.list.itemContainer, 0, 0, 0, listItemHeight() + 2),
      ListItemBase(window.list),
      inner(Window::WindowControlContainer{0, 0, priority + 1, &visibleRect, &fullRect, {}, {}}),
      buttons(inner, -(2 * listItemHeight() - 6), 3, 0, listItemHeight() - 6),
      lockButton(buttons, 0, 0, listItemHeight() - 6, listItemHeight() - 6),
      enableButton(buttons, listItemHeight() - 3, 0, listItemHeight() - 6, 0),
      window_(&window) {
  control = this;
  acceptsContextMenu = true;
  // The layout control merely groups the two buttons. Taking it off the mouse service keeps it
  // from being a mouse target in its own right.
  if (buttons.mouseService) buttons.mouseService->removeMouse(&buttons);
  lockButton.toolTipText = kLockTip;
  lockButton.checkedBitmap = bitmapOf(drawing.bitmaps, ObjectIcon::kLock);
  lockButton.uncheckedBitmap = bitmapOf(drawing.bitmaps, ObjectIcon::kUnlock);
  // The lock borrows the row's brush, so its background follows the row's selected and hovered
  // states.
  lockButton.bodyBrushProvider = [this] { return &getBodyBrush(); };
  // Both callbacks read object_ when they run, so after setObject has re-targeted the row they act
  // on the new object.
  lockButton.setCheckCallback([this](Control::ButtonControl&) {
    Edit::EditCommand::setLockClickedObject(object_, lockButton.checked);
  });
  enableButton.setCheckCallback([this](Control::ButtonControl&) {
    Edit::EditCommand::setEnableClickedObject(object_, enableButton.checked);
  });
  clickCallback = [this](Control::ButtonControl&) { click(); };
  setObject(std::move(object));
  inner.updateLayout();
}

// The checks and the tip are read again even when the object is the same one, since an edit can
// change the first effect's flags without replacing the object.
void ObjectButtonControl::setObject(std::shared_ptr<Edit::Object> object) {
  if (!object) return;
  if (object != object_) {
    object_ = std::move(object);
    iconId_ = objectKindIcon(*object_);
  }
  const Effect::EffectBase* first = firstEffect(*object_);
  // An object without effects shows both checks off, and its lock stays visible; the lock is
  // hidden just for a first effect of media type audio.
  lockButton.checked = first && first->lock;
  enableButton.checked = first && !first->disable;
  const bool filter = first && first->effectType == Effect::EffectType::Filter;
  enableButton.toolTipText = filter ? kFilterEnableTip : kObjectEnableTip;
  lockButton.visible = !first || first->mediaType != Effect::MediaType::Audio;
}

const Media::Brush& ObjectButtonControl::getBodyBrush() {
  Window::StyleBrushList& brushes = *drawing.styleBrushes;
  if (const Edit::Scene* scene = currentScene()) {
    // Focus counts only while nothing is selected. With A focused and B alone selected, B's row is
    // drawn as chosen and A's is not.
    const bool chosen =
        scene->selection.empty() ? scene->focusObject == object_ : object_->selected;
    if (chosen) return *brushes.ButtonBodySelect.get();
  }
  return hovered ? *brushes.ButtonBodyHover.get() : *brushes.ButtonBody.get();
}

// The selected flag is tested after the call as well, so the key watch starts only for an object
// that really ended up selected. An existing watch is left alone, which keeps a single row
// responsible for the Ctrl release.
void ObjectButtonControl::addToSelection(const std::shared_ptr<Edit::Object>& object) {
  Edit::EditService* edit = Edit::EditService::instance();
  if (!edit || !object) return;
  // An object on a locked layer is refused by the selection.
  if (!edit->selectObject(object, true) || !object->selected) return;
  if (mouseService && !mouseService->keyWatchTarget())
    mouseService->setKeyWatch(this, kControlKey);
}

void ObjectButtonControl::click() {
  Edit::EditService* edit = Edit::EditService::instance();
  if (!edit) return;
  // Held locally because the calls below can raise events that re-target this row through
  // setObject; the clicked object stays the one that is used.
  const std::shared_ptr<Edit::Object> object = object_;
  const bool control = mouseService && mouseService->isKeyDown(kControlKey);
  if (!control) {
    edit->setFocusObject(object);
    addToSelection(object);
    return;
  }
  const Edit::Scene& scene = *edit->currentScene();
  // The first Ctrl click takes the focused object along: with A focused and nothing selected, Ctrl
  // and a click on B select both A and B.
  if (scene.selection.empty() && scene.focusObject) addToSelection(scene.focusObject);
  addToSelection(object);
}

// The object is selected before the window builds its menu, because the window offers the object
// commands only for a non-empty selection and just pasting otherwise. With Ctrl held and something
// selected, the selection is left as it is.
void ObjectButtonControl::procContextMenu(int32_t x, int32_t y) {
  const Edit::Scene* scene = currentScene();
  const bool keep = mouseService && mouseService->isKeyDown(kControlKey) && scene &&
                    !scene->selection.empty();
  if (!keep) addToSelection(object_);
  window_->procContextMenu(x, y);
}

void ObjectButtonControl::procMouseHover() {
  const Edit::Scene* scene = currentScene();
  const Effect::EffectBase* first = firstEffect(*object_);
  if (!scene || !first) return;
  const Edit::LayerObjects& slot = scene->getLayerObjects(object_->layer);
  // A slot with a negative index has no layer to read a name from, so the name is passed as empty
  // then.
  const std::string layerName =
      layerDisplayName(object_->layer, slot.index() >= 0 ? slot.layer->name : std::string());
  Window::ToolTips::show(QCursor::pos() + QPoint(0, kCursorHeight),
                         layerName + " : " + first->getDisplayName(), -1);
}

void ObjectButtonControl::procKeyRelease() {
  if (Edit::EditService* edit = Edit::EditService::instance())
    edit->clickOutsideSelection(Window::inputTargetOf(this));
}

void ObjectButtonControl::procCaptureCancel() {
  redraw();
  if (Edit::EditService* edit = Edit::EditService::instance())
    edit->clickOutsideSelection(Window::inputTargetOf(this));
}

void ObjectButtonControl::paintButtons() {
  // Iterates over a copy, so a change of the container's child list during painting cannot
  // invalidate the loop.
  const std::vector<Window::WindowControl*> children = inner.children;
  for (Window::WindowControl* child : children) child->procPaint();
}

// The inner block closes the row's drawing scope before the lock and tick are painted, and they
// come last so that the row's body does not cover them. The last argument of paintListRow leaves
// out the buttons' part and one more item height: for a width of 300 and an item height of 30 it
// is 300 - 90 + 6 = 216.
void ObjectButtonControl::procPaint() {
  if (!Control::isPaintable(*this)) return;
  {
    Control::ControlDrawScope scope(*this);
    const Effect::EffectBase* first = firstEffect(*object_);
    paintListRow(scope, *this, getBodyBrush(), bitmapOf(drawing.bitmaps, iconId_),
                 first ? first->getDisplayName() : std::string(),
                 scope.width() - 3 * listItemHeight() + 6);
  }
  paintButtons();
}

// The inner container is placed relative to the row's own rectangles, so its layout must be redone
// whenever they change.
void ObjectButtonControl::procMove() { inner.updateLayout(); }

}  // namespace Component
