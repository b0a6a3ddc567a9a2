#pragma once
// What an effect's initSetting may do to its block in the object setting window, which lies
// above the effect framework: give the row of one of its items an action that runs while the
// pointer rests on the row (the media inputs show their file's information that way). The
// window installs the access; without one (a headless run) nothing happens.
#include <functional>

#include "effect/outer_types.h"

namespace Effect {

class EffectItem;

class SettingBlockAccess {
 public:
  virtual ~SettingBlockAccess() = default;
  // Gives the row of `item` in `block` the hover action; false when the block shows no row
  // of the item.
  virtual bool setHoverAction(Component::EffectSetting& block, const EffectItem& item,
                              std::function<void()> action) = 0;
};

// Installs the access (nullptr removes it). UI thread, while no setting window is built.
void setSettingBlockAccess(SettingBlockAccess* access);

// Through the installed access; false without one.
bool setItemHoverAction(Component::EffectSetting& block, const EffectItem& item,
                        std::function<void()> action);

// The hover action of the media inputs: asks `effect` for its information (an edit event
// of kind 100 without scope, object or item). False when the block shows no row of `item`.
class EffectBase;
bool requestInfoOnHover(Component::EffectSetting& block, EffectBase& effect,
                        const EffectItem& item);

}  // namespace Effect
