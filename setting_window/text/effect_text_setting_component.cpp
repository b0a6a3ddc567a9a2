/*
 * Keeps a docked edit attached to the text of the scene's focus object. Focus and scene events
 * both end in followFocus, which reloads a shown window and, if the option is on, shows a hidden
 * one. loadObject asks findTextItem for the object, effect and item, then attaches the edit to
 * them or detaches it. Edits made elsewhere come back through refreshFromScope when a closing
 * scope asks for it.
 */
#include "setting_window/text/effect_text_setting_component.h"

#include <string_view>

#include "builtin/input/text_input.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit/update_section.h"
#include "effect/effect_base.h"
#include "effect/effect_item_text.h"
#include "system/setting_service.h"
#include "ui/default_layout.h"
#include "ui/docking_layout.h"
#include "ui/menu_base.h"
#include "ui/window_service.h"

namespace Component {
namespace {

// A non-owning pointer, set at the end of the constructor and reset by the destructor.
EffectTextSettingComponent* gInstance = nullptr;

// Gives null without an edit service or a current scene; loadObject then detaches the edit.
std::shared_ptr<Edit::Object> focusObjectOf(const Edit::EditService* edit) {
  return edit && edit->currentScene() ? edit->currentScene()->focusObject.shared() : nullptr;
}

}  // namespace

EffectTextSettingComponent::EffectTextSettingComponent()
    : WindowClientRenderTarget(kTitle, kSectionName,
                               Window::DefaultLayout::kBesideTimeline),
      itemHeight(Setting::Style::settingItemHeight),
      binding_(config_, Setting::ParameterIni::instance()),
      controls(Window::WindowControlContainer::filling(rect, kContainerPriority)),
      header(controls, *this, itemHeight),
      editArea(controls, kMargin, itemHeight + kMargin, -kMargin, -kMargin),
      edit(editArea, *this, 0, -Setting::Style::scrollBarSize),
      scrollBar(editArea, edit, -Setting::Style::scrollBarSize, Setting::Style::scrollBarSize) {
  // The stored option is loaded before listen(), so the first focus event already sees it.
  binding_.load();
  acceptsContextMenu = true;
  listen();
  gInstance = this;
}

EffectTextSettingComponent::~EffectTextSettingComponent() {
  if (gInstance == this) gInstance = nullptr;
}

EffectTextSettingComponent* EffectTextSettingComponent::instance() { return gInstance; }

// Without an event service the window gets no focus or scene events. The scene event carries just
// a number, so the new focus object is read from the edit service.
void EffectTextSettingComponent::listen() {
  if (!eventService) return;
  using Self = EffectTextSettingComponent;
  link_.listen(eventService->focusObjectChanged(),
               [](Self& window, const Event::ObjectReference& object) { window.followFocus(object); });
  link_.listen(eventService->sceneChanged(), [](Self& window, int) {
    window.followFocus(focusObjectOf(window.editService));
  });
}

// A hidden window with the option off ignores the event; setVisible catches up when it is shown.
void EffectTextSettingComponent::followFocus(const std::shared_ptr<Edit::Object>& object) {
  if (!isHidden()) loadObject(object);
  else if (showWindowFocusTextObject != 0) showForObject(object);
}

// The base call comes first because loadObject checks isHidden() and would detach the edit if the
// window still counted as hidden.
void EffectTextSettingComponent::setVisible(bool visible) {
  WindowClient::setVisible(visible);
  if (visible) loadObject(focusObjectOf(editService));
  else edit.clearTarget();
}

// Looks at the first effect alone and compares its name by content. The returned item is a raw
// pointer, so it travels with the shared effect it was found in.
std::optional<EffectTextSettingComponent::TextTarget> EffectTextSettingComponent::findTextItem(
    const std::shared_ptr<Edit::Object>& object) {
  if (!object || object->effects.empty() || !object->effects.front()) return std::nullopt;
  const std::shared_ptr<Effect::EffectBase>& first = object->effects.front();
  if (std::string_view(first->name) != Effect::TextInput::kName) return std::nullopt;
  for (Effect::EffectItem* item : first->items)
    if (item->typeCode == Effect::ItemType::Text)
      if (auto* text = dynamic_cast<Effect::EffectItemText*>(item))
        return TextTarget{object, first, text};
  return std::nullopt;
}

void EffectTextSettingComponent::loadObject(const std::shared_ptr<Edit::Object>& object) {
  const std::optional<TextTarget> target = isHidden() ? std::nullopt : findTextItem(object);
  if (target) edit.setTarget(target->object, target->effect, target->item);
  else edit.clearTarget();
}

// The object decides whether to show the window; what the edit then displays comes from
// setVisible, which reads the scene's focus object. Docking precedes showing, and the layout runs
// last with both done.
void EffectTextSettingComponent::showForObject(const std::shared_ptr<Edit::Object>& object) {
  if (!isHidden() || !findTextItem(object)) return;
  if (service) service->docking().dockClient(*this);
  setVisible(true);
  if (service) service->updateLayout();
}

void EffectTextSettingComponent::close() {
  if (isHidden()) return;
  setVisible(false);
  if (service) service->updateLayout();
}

// Scopes that leave the flag unset do not disturb the edit.
void EffectTextSettingComponent::refreshFromScope(const Edit::UpdateSection& scope) {
  if (scope.updateTextSetting) edit.reloadFromModel();
}

void EffectTextSettingComponent::createPopupMenu(Window::BaseMenu& menu) {
  {
    Window::BaseMenu options(menu, "オプション");
    options
        .insertItem("テキストオブジェクトのフォーカス時にウィンドウを表示",
                    [this] { showWindowFocusTextObject = showWindowFocusTextObject ? 0 : 1; })
        .setCheck([this] { return showWindowFocusTextObject != 0; });
  }
  WindowClient::createPopupMenu(menu);
}

void EffectTextSettingComponent::procPaint() {
  // Nothing is drawn for a hidden window, a missing render target or an empty rectangle.
  if (isHidden() || !drawing.renderTarget || rect.width <= 0 || rect.height <= 0) return;
  Media::RenderTarget::DrawScope scope(*drawing.renderTarget, rect.x, rect.y,
                                       rect.x + rect.width, rect.y + rect.height, true);
  // The background goes down before the children, which would otherwise be covered. Its
  // coordinates start at 0, 0 because the scope was given the window's position.
  if (drawing.styleBrushes)
    drawing.renderTarget->fillRectangle(0, 0, rect.width, rect.height,
                                        *drawing.styleBrushes->Background.get());
  for (Window::WindowControl* child : controls.children) child->procPaint();
}

void EffectTextSettingComponent::procMove() { controls.updateLayout(); }

}  // namespace Component
