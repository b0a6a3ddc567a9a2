/*
 * Chooses which time-controlled number item the curve edits and keeps the header's text in step
 * with it. The target comes from focus and scene events, from direct requests through setTarget,
 * or from the target menu. The curve holds the current object, effect and item, so code that
 * changes them calls updateHeader afterwards. When an edit scope closes, refreshTarget either
 * reloads the curve's anchors or drops a target that is no longer valid.
 */
#include "setting_window/time_control/effect_time_setting_component.h"

#include <algorithm>

#include "edit/object.h"
#include "edit/scene.h"
#include "edit/update_section.h"
#include "effect/effect_base.h"
#include "effect/effect_item_number.h"
#include "effect/effect_translate.h"
#include "effect/movement_base.h"
#include "setting_window/rows/cursor_tool_tip.h"
#include "system/setting_service.h"
#include "system/translate_service.h"
#include "ui/controls/control_paint.h"
#include "ui/default_layout.h"
#include "ui/docking_layout.h"
#include "ui/menu_base.h"
#include "ui/menu_popup.h"
#include "ui/window_service.h"

namespace Component {
namespace {

// A non-owning pointer, set at the end of the constructor and reset by the destructor.
EffectTimeSettingComponent* gInstance = nullptr;

// A height setting of zero or less falls back to 20, so the header keeps a visible height.
int32_t itemHeight() {
  return Setting::Style::settingItemHeight > 0 ? Setting::Style::settingItemHeight : 20;
}

// True for a number item that has a movement with time control. Callers rely on it to static_cast
// the item to EffectItemNumber afterwards.
bool isTimeControlled(const Effect::EffectItem& item) {
  const auto* number = dynamic_cast<const Effect::EffectItemNumber*>(&item);
  return number && number->movement() && number->movement()->timeControl;
}

std::string translatedEffectName(std::string_view name) { return Effect::translateEffectText(name); }

}  // namespace

EffectTimeSettingComponent::EffectTimeSettingComponent()
    : WindowClientRenderTarget("時間制御編集", kSectionName,
                               Window::DefaultLayout::kBesideTimeline),
      headerHeight(itemHeight()),
      displaySectionPosition_(config_, "DisplaySectionPosition", &displaySectionPositionOption, 0),
      showWindowTargetMovement_(config_, "ShowWindowTargetMovement", &showWindowTargetMovement, 1),
      binding_(config_, Setting::ParameterIni::instance()),
      controls(Window::WindowControlContainer::filling(rect, kContainerPriority)),
      header(controls, *this, headerHeight),
      curve(controls, *this, 0, headerHeight, 0, 0) {
  // The options are loaded before listen(), so event handlers see the stored values.
  binding_.load();
  acceptsContextMenu = true;
  listen();
  // The curve has no target yet, so this puts the no-target text in the header.
  updateHeader();
  gInstance = this;
}

EffectTimeSettingComponent::~EffectTimeSettingComponent() {
  if (gInstance == this) gInstance = nullptr;
}

EffectTimeSettingComponent* EffectTimeSettingComponent::instance() { return gInstance; }

// Without an event service the window follows neither the focus nor the cursor.
void EffectTimeSettingComponent::listen() {
  if (!eventService) return;
  using Self = EffectTimeSettingComponent;
  link_.listen(eventService->focusObjectChanged(), [](Self& window, const Event::ObjectReference& object) {
    window.selectTargetFromObject(object);
  });
  link_.listen(eventService->cursorFrameChanged(),
               [](Self& window, int frame) { window.curve.updateCursorPosition(frame); });
  // A scene change renews both the target and the cursor position, since both are read from the
  // new scene. Without a current scene the target stays as it is.
  link_.listen(eventService->sceneChanged(), [](Self& window, int) {
    Edit::EditService* edit = window.editService;
    if (!edit || !edit->currentScene()) return;
    window.selectTargetFromObject(edit->currentScene()->focusObject);
    window.curve.updateCursorPosition(edit->currentScene()->cursorFrame);
  });
}

// Shows the window whatever the option says; showTargetMovement is the variant that obeys it.
void EffectTimeSettingComponent::openTimeControl(const std::shared_ptr<Edit::Object>& object,
                                                 Effect::EffectItemNumber& item) {
  setTarget(object, item);
}

// The caller passes just the item, so its effect is found by searching the object's effects for
// the item's address. If none lists it, the current target stays and the window is not shown.
void EffectTimeSettingComponent::setTarget(const std::shared_ptr<Edit::Object>& object,
                                           Effect::EffectItemNumber& item) {
  if (!object) return;
  std::shared_ptr<Effect::EffectBase> owner;
  for (const auto& effect : object->effects) {
    const auto& items = effect->items;
    if (std::find(items.begin(), items.end(), &item) != items.end()) {
      owner = effect;
      break;
    }
  }
  if (!owner) return;
  // The target and header are set before a hidden window is shown, so it appears with the new
  // content.
  curve.setTarget(object, owner, &item);
  updateHeader();
  if (isHidden()) {
    Window::WindowService* windows = Window::WindowService::instance();
    // Docking comes before showing, and the layout runs last with both done.
    if (windows) windows->docking().dockClient(*this);
    setVisible(true);
    if (windows) windows->updateLayout();
  }
}

void EffectTimeSettingComponent::showTargetMovement(const std::shared_ptr<Edit::Object>& object,
                                                    Effect::EffectItemNumber& item) {
  if (showWindowTargetMovement != 0) setTarget(object, item);
}

// Picks the first time-controlled item of one effect, and clears the target if there is none.
void EffectTimeSettingComponent::selectTargetFromObject(const std::shared_ptr<Edit::Object>& object) {
  // A hidden window keeps its target until a row's icon or a movement change shows it again.
  if (isHidden()) return;
  Effect::EffectItemNumber* found = nullptr;
  std::shared_ptr<Effect::EffectBase> main;
  if (object && !object->effects.empty()) {
    main = object->effects[0];
    // An input effect gives way to the one after it: with an input effect and a filter the filter
    // is searched, while a lone input effect is searched itself.
    if (main->effectType == Effect::EffectType::Input && object->effects.size() > 1)
      main = object->effects[1];
    for (Effect::EffectItem* item : main->items)
      if (isTimeControlled(*item)) {
        // isTimeControlled has already established the type by dynamic_cast.
        found = static_cast<Effect::EffectItemNumber*>(item);
        break;
      }
  }
  if (found) {
    curve.setTarget(object, main, found);
    // In both branches the header follows the curve, because updateHeader reads the target from
    // it. When clearing, this is skipped if the curve had nothing to drop.
    updateHeader();
  } else if (curve.clearTarget()) {
    updateHeader();
  }
}

void EffectTimeSettingComponent::refreshTarget() {
  if (!curve.hasTarget()) return;
  const Edit::Object& object = *curve.targetObject();
  const auto& effects = object.effects;
  // A target stays valid while its object is on a layer, its effect is still in the chain and its
  // item is still time controlled. The item is tested last, after its effect has been found in the
  // chain.
  const bool valid =
      object.layer != -1 &&
      std::find(effects.begin(), effects.end(), curve.targetEffect()) != effects.end() &&
      isTimeControlled(*curve.targetItem());
  if (valid) {
    // The anchors are read from the item again, because the edit that closed the scope may have
    // changed them.
    curve.setControlAnchors(curve.targetItem()->timeControl());
    curve.repaint();
    updateHeader();
  } else if (curve.clearTarget()) {
    updateHeader();
  }
}

// Scopes that leave the flag unset do not touch the curve.
void EffectTimeSettingComponent::refreshFromScope(const Edit::UpdateSection& scope) {
  if (scope.updateTimeSetting) refreshTarget();
}

// Covers the object's whole effect chain, while selectTargetFromObject searches a single effect.
// For a linked group X, Y, Z just X is listed; a group of one is treated like an unlinked item. A
// null object gives an empty list.
std::vector<EffectTimeSettingComponent::Target> EffectTimeSettingComponent::getTargetList(
    const std::shared_ptr<Edit::Object>& object) {
  std::vector<Target> targets;
  if (!object) return targets;
  for (const auto& effect : object->effects)
    for (Effect::EffectItem* item : effect->items) {
      if (!isTimeControlled(*item)) continue;
      auto* number = static_cast<Effect::EffectItemNumber*>(item);
      // The other members of a linked group share the first one's curve.
      if (number->linkGroup && number->linkGroup->size() >= 2 &&
          number->linkGroup->front() != number)
        continue;
      // The shared object and effect go with the raw item pointer, so a target can be kept beyond
      // this call.
      targets.push_back({object, effect, number});
    }
  return targets;
}

// Builds "effect [item]", or "effect [a,b,c]" for a linked group.
std::string EffectTimeSettingComponent::getTargetLabel(const Edit::Object& object,
                                                       const Effect::EffectBase& effect,
                                                       const Effect::EffectItemNumber& item) {
  // An output effect is labelled with the name of the object's first effect.
  const Effect::EffectBase& named =
      effect.effectType == Effect::EffectType::Output && !object.effects.empty()
          ? *object.effects[0]
          : effect;
  std::string label = translatedEffectName(named.name) + " [";
  const Effect::NumberItemList* group = item.linkGroup;
  if (!group || group->empty()) {
    label += translatedEffectName(item.name);
  } else {
    const auto start = std::find(group->begin(), group->end(), &item);
    // The names start at the given item and wrap round: for a group X, Y, Z and item Y, first is 1
    // and the indices run 1, 2, 0, giving "Y,Z,X". An item not found in its own group starts the
    // list at 0.
    const std::size_t first = start == group->end() ? 0 : static_cast<std::size_t>(start - group->begin());
    for (std::size_t i = 0; i < group->size(); ++i) {
      if (i > 0) label += ",";
      label += translatedEffectName((*group)[(first + i) % group->size()]->name);
    }
  }
  return label + "]";
}

// Must follow a change of the curve's target or of the item's movement, since the text is built
// from both. An item without a movement passes an empty movement name.
void EffectTimeSettingComponent::updateHeader() {
  if (curve.hasTarget()) {
    const Effect::EffectItemNumber& item = *curve.targetItem();
    header.setTargetText(getTargetLabel(*curve.targetObject(), *curve.targetEffect(), item) + " " +
                         translatedEffectName(item.movement() ? item.movement()->name : ""));
  } else {
    header.setNoTargetText();
  }
  // The text is set even when the header cannot be painted, so it is right at the next paint.
  if (Control::isPaintable(header)) Control::repaint(header);
}

void EffectTimeSettingComponent::fillTargetMenu(Window::BaseMenu& menu) {
  Edit::Scene* scene = editService && editService->currentScene() ? editService->currentScene().get() : nullptr;
  const std::shared_ptr<Edit::Object> object = scene ? scene->focusObject.shared() : nullptr;
  for (const Target& target : getTargetList(object)) {
    Effect::EffectItemNumber* item = target.item;
    // The callback copies the target, because the list it comes from is gone when the loop ends.
    // The copy also keeps the object and effect alive while the menu is open. The curve is set
    // directly, as the effect is already known and needs no search.
    menu.insertItem(getTargetLabel(*target.object, *target.effect, *item),
                    [this, target] {
                      curve.setTarget(target.object, target.effect, target.item);
                      updateHeader();
                    })
        .setRadioCheck()
        .setChecked(item == curve.targetItem());
  }
}

// An empty menu is not opened: one notice covers a missing focus object, another an object without
// time-controlled items.
void EffectTimeSettingComponent::showTargetMenu() {
  Edit::Scene* scene = editService && editService->currentScene() ? editService->currentScene().get() : nullptr;
  if (!scene || !scene->focusObject) {
    showCursorToolTip("設定対象のオブジェクトをフォーカスすると表示されます", kNoticeTimeout);
    return;
  }
  if (getTargetList(scene->focusObject).empty()) {
    showCursorToolTip("時間制御の設定対象の項目がありません", kNoticeTimeout);
    return;
  }
  Window::PopupMenu menu;
  fillTargetMenu(menu);
  menu.show();
}

void EffectTimeSettingComponent::createPopupMenu(Window::BaseMenu& menu) {
  Window::BaseMenu options(menu, "オプション");
  // This option changes what the curve draws, so it is repainted at once; the next one takes
  // effect at a later target change. The check marks are functions, so they read the current
  // value.
  options.insertItem("中間点の位置を表示", [this] {
           displaySectionPositionOption = displaySectionPositionOption != 0 ? 0 : 1;
           curve.repaint();
         })
      .setCheck([this] { return displaySectionPositionOption != 0; });
  options.insertItem("時間制御の設定対象へ変更した時にウィンドウを表示", [this] {
           showWindowTargetMovement = showWindowTargetMovement != 0 ? 0 : 1;
         })
      .setCheck([this] { return showWindowTargetMovement != 0; });
  WindowClient::createPopupMenu(menu);
}

// An already hidden window returns early, which spares a needless layout. Otherwise the layout
// runs after hiding, so that it works with the new state.
void EffectTimeSettingComponent::hideWindow() {
  if (isHidden()) return;
  setVisible(false);
  if (Window::WindowService* windows = Window::WindowService::instance()) windows->updateLayout();
}

void EffectTimeSettingComponent::procPaint() {
  if (isHidden() || !drawing.renderTarget || rect.width <= 0 || rect.height <= 0) return;
  // The scope takes edges, not sizes: a window at x = 100 with width 300 spans 100 to 400.
  Media::RenderTarget::DrawScope scope(*drawing.renderTarget, rect.x, rect.y,
                                       rect.x + rect.width, rect.y + rect.height, true);
  header.procPaint();
  curve.procPaint();
}

// procPaint draws without presenting, so a repaint outside the normal paint pass has to present
// the result itself.
void EffectTimeSettingComponent::repaint() {
  procPaint();
  if (service) service->present();
}

// The header and curve are placed relative to the window, so they are laid out again when it
// moves.
void EffectTimeSettingComponent::procMove() { controls.updateLayout(); }

}  // namespace Component
