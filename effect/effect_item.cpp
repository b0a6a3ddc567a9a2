/*
 * Enters items in their effect's list and supplies the behaviour of a kind that overrides nothing:
 * script and legacy texts both go through fromString, and there is no row, file or scene.
 */
#include "effect/effect_item.h"

#include <utility>

#include "effect/setting_window_access.h"
#include "system/exception.h"

namespace Effect {

EffectItem::EffectItem(EffectItemList& items, uint8_t code, std::string_view itemName)
    : name(itemName), typeCode(code) {
  // The list keeps a bare pointer and the destructor does not take it out, so the item must live
  // as long as the list is used.
  items.push_back(this);
}

EffectItem::~EffectItem() = default;

void EffectItem::fromScriptString(std::string_view text) { fromString(text); }

void EffectItem::loadKvoParameter(std::string_view text, std::string_view, std::string_view,
                                  bool) {
  fromString(text);
}

std::shared_ptr<Component::EffectItemBaseControl> EffectItem::createControl(
    Window::WindowControlContainer& parent, Component::EffectSetting& block) {
  // The kind is asked through a virtual call, so a derived item can get its row by overriding
  // getControlKind alone.
  const ControlKind kind = getControlKind();
  if (kind == ControlKind::None) return {};
  return settingWindowAccess().createControl(kind, parent, block, *this);
}

const std::string* EffectItem::getFilePath() const { return nullptr; }

void EffectItem::setFilePath(std::string_view) {
  throw System::makeNotImplementedException("Effect::EffectItem::setFilePath");
}

ControlKind EffectItem::getControlKind() const { return ControlKind::None; }

bool EffectItem::forgetScene(int32_t) { return false; }

}  // namespace Effect
