#pragma once
// Fills a popup menu with the entries of one registry of definitions. The caller makes the
// menu (a fresh Window::PopupMenu or a sub-menu of one), lets one builder fill it and shows
// it; the chosen item's action runs inside the popup's show.
//
// Every builder drops the hidden definitions, groups the rest into sub-menus by their label
// (translated through the effect table when a language is active; an empty label means no
// sub-menu), and, where it knows the current value, gives the matching item (and the
// sub-menu entry that holds it) the radio mark. The actions capture what they need by value,
// so the popup may be shown after the builder returned.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Edit {
class Object;
}  // namespace Edit

namespace Effect {
class EffectBase;
class EffectItemNumber;
class MovementParamsDefine;
class PresetColorDefine;
}  // namespace Effect

namespace Media {
class FontDefine;
}  // namespace Media

namespace Window {
class BaseMenu;
}  // namespace Window

namespace Menu {

// The object kinds (kind 200) or the filter-object kinds (201): a choice makes a new object
// of that kind at `layer` and `frame`.
void buildObjectAddMenu(Window::BaseMenu& menu, int32_t layer, int32_t frame, uint8_t kind);

// The effects of `effectType` (201 for the filter list) and media `mediaFilter`: a choice
// adds the effect to `object`, after `position` when it is given. For the input (1) and the
// output (2) lists the object's current input or output is marked.
void buildEffectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                     uint8_t effectType, uint8_t mediaFilter, Effect::EffectBase* position);

// The switch menus of an effect block's name button: the filters, inputs or controls with
// the current effect's label and a compatible media type, the current one marked. A choice
// replaces the filter in place, or sets the object's input or control.
void buildFilterEffectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                           Effect::EffectBase* current);
void buildInputSwitchMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                          Effect::EffectBase* current);
void buildControlSwitchMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                            Effect::EffectBase* current);

// The movements a number item can take, its current one marked: a choice sets it.
void buildMovementMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                       Effect::EffectItemNumber& item);

// The movement presets (*.params): a choice hands the preset to `onSelect` (the time-control
// window applies its parameter list).
void buildMovementParamsMenu(Window::BaseMenu& menu,
                             std::function<void(const Effect::MovementParamsDefine&)> onSelect);

// The preset colours of the palettes: a choice hands the preset to `onSelect`.
void buildPresetColorMenu(Window::BaseMenu& menu,
                          std::function<void(const Effect::PresetColorDefine&)> onSelect);

// The installed fonts, the one named `currentFont` marked: a choice hands the font to
// `onSelect`.
void buildFontMenu(Window::BaseMenu& menu, std::function<void(const Media::FontDefine&)> onSelect,
                   const std::string& currentFont);

}  // namespace Menu
