/*
 * The shared behaviour of the parameter rows: layout, painting, presses and the path of an edit. A
 * row's widgets live in its own container, which is laid out again when the row moves. A change
 * runs inside an edit scope from runEdit, where the undo record is taken before the value is
 * written and the effect can be told through notifyItemChange. Drags instead bracket many changes
 * between beginDragStep and endDragStep. The row reads its effect and object through the block, so
 * these follow whatever the block currently points to.
 */
#include "setting_window/rows/effect_item_base_control.h"

#include <algorithm>

#include "edit/object.h"
#include "edit/scene.h"
#include "edit/undo_service.h"
#include "effect/effect_event_param.h"
#include "system/exception.h"
#include "system/setting_service.h"
#include "system/translate_service.h"
#include "ui/controls/inner_container.h"
#include "system/setting_keys.h"

namespace Component {
namespace {

// A [Layout] value of the style; the usual value while no settings are loaded.
int32_t styleLayout(const char* key, int32_t fallback) {
  // The rows can be measured before any settings exist; the fallback applies only then, since
  // getOrCreateValue deals with a missing key.
  Setting::SettingService* settings = Setting::SettingService::instance();
  if (!settings) return fallback;
  return settings->style.getOrCreateValue(settings->layout, key).toInt();
}

}  // namespace

int32_t settingItemHeaderWidth() {
  return styleLayout(Setting::Keys::Layout::SettingItemHeaderWidth, 100);
}
int32_t settingItemMarginWidth() {
  return styleLayout(Setting::Keys::Layout::SettingItemMarginWidth, 4);
}

LayoutControl::LayoutControl(Window::WindowControlContainer& container, int32_t x, int32_t y,
                             int32_t w, int32_t h)
    : WindowControlRenderTarget(container, x, y, w, h) {
  // Only the widgets inside take input.
  if (mouseService) mouseService->removeMouse(this);
}

LayoutControl::LayoutControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w,
                             int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h) {
  if (mouseService) mouseService->removeMouse(this);
}

// The layout is built from children and marginWidth, so both must stay declared before it in the
// class: members are initialised in declaration order, not in the order of this list.
EffectItemBaseControl::EffectItemBaseControl(Window::WindowControlContainer& parent,
                                             ItemRowBlock& rowBlock, int32_t height)
    : WindowControlRenderTarget(parent, 0, 0, 0, height),
      block(&rowBlock),
      headerWidth(settingItemHeaderWidth()),
      marginWidth(settingItemMarginWidth()),
      children(Control::innerContainer(*this)),
      layout(children, marginWidth, 0, -marginWidth, -2),
      undoService(Undo::UndoService::instance()) {}

// The actions may hold captured objects; dropping them here releases those while the row's members
// still exist.
EffectItemBaseControl::~EffectItemBaseControl() {
  hoverAction = nullptr;
  clickAction = nullptr;
}

// The default for rows that take no file: calling it throws, so a row that can be handed a file
// must override this.
void EffectItemBaseControl::updateFile(const std::string&) {
  throw System::makeNotImplementedException("Component::EffectItemBaseControl::updateFile");
}

// The base call works out the full line first, then the row is cut to its fractions of it. With x
// 10, width 300 and fractions 0.5 to 1.0, left is 160 and right is 310. The larger of left and
// right is used as the right edge, so swapped fractions give an empty row, not a negative width.
void EffectItemBaseControl::updateLayout() {
  WindowControl::updateLayout();
  const Window::Rect full = fullRect;
  const auto left = full.x + static_cast<int32_t>(static_cast<float>(full.width) * leftFraction);
  const auto right =
      full.x + static_cast<int32_t>(static_cast<float>(full.width) * rightFraction);
  setRect(left, full.y, std::max(left, right), full.y + full.height);
}

void EffectItemBaseControl::procMove() { children.updateLayout(); }

void EffectItemBaseControl::procPaint() {
  if (!visible || fullRect.width <= 0 || fullRect.height <= 0) return;
  if (!drawing.renderTarget) return;
  Media::RenderTarget::DrawScope scope(*drawing.renderTarget, visibleRect.x, visibleRect.y,
                                       visibleRect.x + visibleRect.width,
                                       visibleRect.y + visibleRect.height, true);
  // The lit body goes down before the widgets, which would otherwise be covered by it.
  if (clickAction && hovered && block->paintRowBody) block->paintRowBody(*this, true);
  // A copy: a child may go away while the others paint.
  const std::vector<Window::WindowControl*> list = children.children;
  for (Window::WindowControl* child : list) child->procPaint();
}

void EffectItemBaseControl::procMouseEnter() {
  // Also runs when the mouse leaves, so the same code paints the body lit or unlit from the
  // current hovered flag. Rows without a press action never light up.
  if (!clickAction || !block->paintRowBody || !drawing.renderTarget) return;
  Media::RenderTarget::DrawScope scope(*drawing.renderTarget, visibleRect.x, visibleRect.y,
                                       visibleRect.x + visibleRect.width,
                                       visibleRect.y + visibleRect.height, true);
  block->paintRowBody(*this, hovered);
}

void EffectItemBaseControl::procLButtonDown(int32_t, int32_t) {
  if (!clickAction) return;
  if (mouseService && mouseService->pressedTarget()) mouseService->ownPress();
  // A copy: the action may rebuild the block and with it this row.
  Action action = clickAction;
  action();
}

void EffectItemBaseControl::procMouseHover() {
  if (!hoverAction) return;
  Action action = hoverAction;
  action();
}

bool EffectItemBaseControl::editsLinkedObjects() const {
  const auto& scene = editService ? editService->currentScene() : nullptr;
  return scene && scene->selection.objects.size() >= 2;
}

// Effects are paired by their position in the chain. If the block's effect is at index 2, another
// selected object with only two effects is skipped, and one whose effect at index 2 has a
// different name is skipped as well. The window's own object is left out, so its effect is not
// edited twice.
std::vector<std::shared_ptr<Effect::EffectBase>> EffectItemBaseControl::getLinkedEffects()
    const {
  std::vector<std::shared_ptr<Effect::EffectBase>> linked;
  const std::shared_ptr<Edit::Object> object =
      block->window ? block->window->currentObject() : nullptr;
  const auto& scene = editService ? editService->currentScene() : nullptr;
  if (!object || !scene || !block->effect) return linked;
  const auto& chain = object->effects;
  const auto found = std::find(chain.begin(), chain.end(), block->effect);
  if (found == chain.end()) return linked;
  const auto position = static_cast<size_t>(found - chain.begin());
  for (const auto& other : scene->selection.objects) {
    if (!other || other == object || other->effects.size() <= position) continue;
    const std::shared_ptr<Effect::EffectBase>& effect = other->effects[position];
    // Effects of one kind share their name, so the pointer tells the kind.
    if (effect && effect->name == block->effect->name) linked.push_back(effect);
  }
  return linked;
}

bool EffectItemBaseControl::notifyItemChange(Effect::EffectBase& effect,
                                             Edit::UpdateSection& scope,
                                             Effect::EffectItem& item) {
  // The shared pointer goes along only when the effect is the block's own; for a different effect
  // the event carries null there.
  return sendItemChange(effect, scope, block->effect.get() == &effect ? block->effect : nullptr,
                        item);
}

bool sendItemChange(Effect::EffectBase& effect, Edit::UpdateSection& scope,
                    const std::shared_ptr<Effect::EffectBase>& shared, Effect::EffectItem& item) {
  // False here means the item asked for no notice, the same answer as a refusal, so callers cannot
  // tell the two apart.
  if (!item.notify) return false;
  Effect::EffectEventParam param;
  param.kind = Effect::EffectEventParam::ItemChanged;
  param.scope = &scope;
  param.object = scope.object.get();
  param.effect = shared;
  param.datum = &item;
  return effect.editEvent(param);
}

// The object is set on the scope before the change runs because sendItemChange reads it from there
// for the event.
void EffectItemBaseControl::runEdit(bool ownUndoStep,
                                    const std::function<void(Edit::UpdateSection&)>& change) {
  Edit::UpdateSection scope = editService->beginUpdate();
  scope.notifyObject = true;
  scope.object = block->window ? block->window->currentObject() : nullptr;
  if (ownUndoStep) {
    scope.beginUndo();
    // Recorded before the change, so that undo brings back the old values; after it, the record
    // would hold the new ones.
    if (undoService && block->effect) undoService->pushEffectUpdate(block->effect);
  }
  change(scope);
  scope.close();
}

// Must be paired with endDragStep, which commits the step. Changes made in between can use runEdit
// without its own undo step, so the whole drag is undone at once.
void EffectItemBaseControl::beginDragStep(bool linked) {
  if (!undoService) return;
  undoService->beginStep();
  if (block->effect) undoService->pushEffectUpdate(block->effect);
  // The linked effects are recorded now, before the drag first writes to them, and only when two
  // or more objects are selected.
  if (linked && editsLinkedObjects())
    for (const auto& effect : getLinkedEffects()) undoService->pushEffectUpdate(effect);
}

void EffectItemBaseControl::endDragStep() {
  if (undoService) undoService->commit();
}

// Gives the text back unchanged when no language is active or the translation service does not
// exist.
std::string EffectItemBaseControl::translated(const std::string& text) {
  if (!Translate::isLanguageActive() || !Translate::TranslateService::instance()) return text;
  return std::string(Translate::TranslateService::instance()->translate(
      Translate::TranslateService::TextKind::Effect, text));
}

std::string EffectItemBaseControl::translatedName(const Effect::EffectItem& item) {
  return translated(item.name.str());
}

}  // namespace Component
