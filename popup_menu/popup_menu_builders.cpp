#include "popup_menu/popup_menu_builders.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "edit/edit_command_movement.h"
#include "edit/object.h"
#include "effect/alias_define.h"
#include "effect/effect_base.h"
#include "effect/effect_define.h"
#include "effect/effect_item_number.h"
#include "effect/effect_menu_define.h"
#include "effect/effect_service.h"
#include "effect/effect_translate.h"
#include "effect/movement_define.h"
#include "effect/movement_preset.h"
#include "effect/palette_preset_color.h"
#include "gpu/draw2d/direct2d_service.h"
#include "ui/menu_base.h"

namespace Menu {
namespace {

// The sub-menus of one build, by label. A label's sub-menu is appended to the menu being
// filled when the first entry that carries it comes, so sub-menus and label-less items keep
// the order in which they first occur in the list.
class LabelGroups {
 public:
  explicit LabelGroups(Window::BaseMenu& menu) : menu_(menu) {}

  // The menu level an entry of that label goes into: the menu itself for an empty label.
  // Labels are compared after translation, exactly (case included), so two labels that a
  // language file translates alike share one sub-menu.
  Window::BaseMenu& levelOf(const std::string& label) {
    if (label.empty()) return menu_;
    const std::string key = Effect::translateEffectText(label);
    if (key.empty()) return menu_;
    auto found = groups_.find(key);
    if (found == groups_.end())
      found = groups_.emplace(key, std::make_unique<Window::BaseMenu>(menu_, key)).first;
    return *found->second;
  }

  // Inserts the entry's item into its level; with `current` it carries the radio mark, and
  // so does the sub-menu entry that holds it.
  void insert(const MenuDefineBase& define, std::function<void()> action, bool current) {
    Window::BaseMenu& level = levelOf(define.label);
    Window::MenuItem item = level.insertItem(define.getDisplayName(), std::move(action));
    if (!current) return;
    item.setRadioCheck().setChecked(true);
    if (&level != &menu_) menu_.markSubMenu(level);
  }

 private:
  Window::BaseMenu& menu_;
  // The wrappers only; the toolkit sub-menus belong to the menu being filled.
  std::map<std::string, std::unique_ptr<Window::BaseMenu>> groups_;
};

// The grouped shape every list builder shares: hidden entries dropped, the rest in list
// order under their labels.
template <class Define, class MakeAction, class IsCurrent>
void buildGrouped(Window::BaseMenu& menu, const std::vector<Define*>& list,
                  MakeAction makeAction, IsCurrent isCurrent) {
  LabelGroups groups(menu);
  for (Define* define : list) {
    if (!define || define->hide != 0) continue;
    groups.insert(*define, makeAction(define), isCurrent(*define));
  }
}

Effect::EffectService& registry() {
  Effect::EffectService* service = Effect::EffectService::instance();
  if (!service)
    throw std::runtime_error("the effect registry does not exist.");
  return *service;
}

// The effect of the object's chain at `index`, or null.
Effect::EffectBase* effectAt(const Edit::Object& object, std::size_t index) {
  return index < object.effects.size() ? object.effects[index].get() : nullptr;
}

// The effect the input and output lists mark: the object's input, or the output that
// follows it.
Effect::EffectBase* currentEffectOf(const Edit::Object* object, uint8_t effectType) {
  if (!object) return nullptr;
  Effect::EffectBase* first = effectAt(*object, 0);
  if (!first || first->effectType != Effect::EffectType::Input) return nullptr;
  if (effectType == Effect::EffectType::Input) return first;
  if (effectType == Effect::EffectType::Output) return effectAt(*object, 1);
  return nullptr;
}

// Whether an entry of media type `candidate` may take the place of an effect of media
// type `current`.
bool isMediaCompatible(uint8_t candidate, uint8_t current) {
  if (candidate == current || current == 0) return true;
  if ((candidate == 1 || candidate == 2) && current == 3) return true;
  return candidate == 3 && current != 4;
}

enum class SwitchKind { Filter, Input, Control };

// The flat menu of the entries that may take the current effect's place: its type, a
// compatible medium, the same (untranslated) label, sorted by menu order.
void buildSwitchMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                     Effect::EffectBase* current, SwitchKind kind) {
  if (!current) return;
  Effect::EffectService& effects = registry();
  const uint8_t wantedType = kind == SwitchKind::Filter  ? Effect::EffectType::Filter
                             : kind == SwitchKind::Input ? Effect::EffectType::Input
                                                         : Effect::EffectType::Control;
  const uint8_t media = current->mediaType;
  const auto isCandidate = [&](const Effect::EffectMenuDefine& define) {
    if (define.getEffectType() != wantedType) return false;
    if (!isMediaCompatible(define.getMediaType(), media)) return false;
    if (kind != SwitchKind::Control) return true;
    const uint8_t target = define.getTargetType();
    return target == 3 || target == 5;
  };

  // The kinds first, then the aliases; the kinds by name so that equal orders come out the
  // same on every run.
  std::vector<const Effect::EffectMenuDefine*> kinds;
  for (const auto& [name, define] : effects.getEffectDefines())
    if (isCandidate(define)) kinds.push_back(&define);
  std::sort(kinds.begin(), kinds.end(), [](const auto* a, const auto* b) {
    return a->getName() < b->getName();
  });
  for (const auto& alias : effects.getAliasDefines())
    if (alias && isCandidate(*alias)) kinds.push_back(alias.get());
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](const auto* a, const auto* b) { return a->order < b->order; });

  const Effect::EffectDefine* currentDefine = effects.findEffect(current->name);
  const bool replace = kind == SwitchKind::Filter;
  for (const Effect::EffectMenuDefine* define : kinds) {
    if (define->hide != 0 || define->label != currentDefine->label) continue;
    Effect::EffectBase* position = replace ? current : nullptr;
    Window::MenuItem item = menu.insertItem(
        define->getDisplayName(),
        [define, object, position, replace] { define->addEffect(object, position, replace); });
    item.setRadioCheck();
    if (define->isDefineOf(*current)) item.setChecked(true);
  }
}

}  // namespace

void buildObjectAddMenu(Window::BaseMenu& menu, int32_t layer, int32_t frame, uint8_t kind) {
  buildGrouped(
      menu, registry().getEffectList(kind, 0, 0),
      [layer, frame](const Effect::EffectMenuDefine* define) {
        return [define, layer, frame] { define->createObject(layer, frame); };
      },
      [](const Effect::EffectMenuDefine&) { return false; });
}

void buildEffectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                     uint8_t effectType, uint8_t mediaFilter, Effect::EffectBase* position) {
  const Effect::EffectBase* current = currentEffectOf(object.get(), effectType);
  buildGrouped(
      menu, registry().getEffectList(effectType, mediaFilter, 0),
      [&object, position](const Effect::EffectMenuDefine* define) {
        return [define, object, position] { define->addEffect(object, position, false); };
      },
      [current](const Effect::EffectMenuDefine& define) {
        return current && define.isDefineOf(*current);
      });
}

void buildFilterEffectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                           Effect::EffectBase* current) {
  buildSwitchMenu(menu, object, current, SwitchKind::Filter);
}

void buildInputSwitchMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                          Effect::EffectBase* current) {
  buildSwitchMenu(menu, object, current, SwitchKind::Input);
}

void buildControlSwitchMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                            Effect::EffectBase* current) {
  buildSwitchMenu(menu, object, current, SwitchKind::Control);
}

void buildMovementMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                       Effect::EffectItemNumber& item) {
  Effect::EffectItemNumber* target = &item;
  buildGrouped(
      menu, registry().getMovementList(item.movementListHook()),
      [&object, target](const Effect::MovementDefine* define) {
        std::string name(define->getName());
        return [object, target, name] { Edit::EditCommand::setMovement(object, *target, name); };
      },
      [target](const Effect::MovementDefine& define) {
        return define.getPrototype().get() == target->movement();
      });
}

void buildMovementParamsMenu(Window::BaseMenu& menu,
                             std::function<void(const Effect::MovementParamsDefine&)> onSelect) {
  buildGrouped(
      menu, registry().movementParams.getList(),
      [&onSelect](const Effect::MovementParamsDefine* define) {
        return [define, onSelect] { onSelect(*define); };
      },
      [](const Effect::MovementParamsDefine&) { return false; });
}

void buildPresetColorMenu(Window::BaseMenu& menu,
                          std::function<void(const Effect::PresetColorDefine&)> onSelect) {
  buildGrouped(
      menu, registry().palettes.getPresetColorList(),
      [&onSelect](const Effect::PresetColorDefine* define) {
        return [define, onSelect] { onSelect(*define); };
      },
      [](const Effect::PresetColorDefine&) { return false; });
}

void buildFontMenu(Window::BaseMenu& menu, std::function<void(const Media::FontDefine&)> onSelect,
                   const std::string& currentFont) {
  Media::Direct2DService* fonts = Media::Direct2DService::instance();
  if (!fonts) return;
  buildGrouped(
      menu, fonts->getFontDefineList(),
      [&onSelect](const Media::FontDefine* define) {
        return [define, onSelect] { onSelect(*define); };
      },
      [&currentFont](const Media::FontDefine& define) { return define.getName() == currentFont; });
}

}  // namespace Menu
