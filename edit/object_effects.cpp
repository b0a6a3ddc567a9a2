// Removing and reordering the effects of an object's chain.
#include <algorithm>

#include "edit/object.h"
#include "effect/effect_base.h"

namespace Edit {

namespace {

bool isFilterObjectEffects(const std::shared_ptr<Effect::EffectBase>& effect) {
  // An empty entry counts as no filter, so nothing is swapped with it.
  return effect && effect->effectType == Effect::EffectType::Filter;
}

// The position of the effect in the chain, or -1.
int findEffect(const EffectManager::EffectList& effects, const Effect::EffectBase* effect) {
  for (std::size_t i = 0; i < effects.size(); ++i)
    if (effects[i].get() == effect) return static_cast<int>(i);
  // A null effect could match an empty entry above, but the callers' filter checks then turn it
  // away.
  return -1;
}

}  // namespace

void Object::removeEffect(const Effect::EffectBase* effect) {
  if (!effect || effects.empty()) return;
  if (effects.front().get() == effect) {
    if (effects.size() >= 2 && isFilterObjectEffects(effects[0]) && isFilterObjectEffects(effects[1]))
      effects.erase(effects.begin());
    // Returning here keeps an input, a control effect or a lone filter at the front, so removal
    // never empties the chain.
    return;
  }
  // The first entry was ruled out above, and the chain is not empty, so begin() + 1 is valid.
  effects.erase(std::remove_if(effects.begin() + 1, effects.end(),
                               [&](const auto& entry) { return entry.get() == effect; }),
                effects.end());
}

bool Object::canMoveEffectDown(const Effect::EffectBase* effect) const {
  const int at = findEffect(effects, effect);
  if (at < 0 || at + 1 >= static_cast<int>(effects.size())) return false;
  return isFilterObjectEffects(effects[at]) && isFilterObjectEffects(effects[at + 1]);
}

void Object::moveEffectUp(const Effect::EffectBase* effect) {
  const int at = findEffect(effects, effect);
  // Below 1 covers both a missing effect and the first one. In a chain of input, A, B, moving B up
  // gives input, B, A; moving A up does nothing, as the input is no filter.
  if (at < 1 || !isFilterObjectEffects(effects[at]) || !isFilterObjectEffects(effects[at - 1])) return;
  std::swap(effects[at], effects[at - 1]);
}

void Object::moveEffectDown(const Effect::EffectBase* effect) {
  if (!canMoveEffectDown(effect)) return;
  // Cannot be -1, since canMoveEffectDown has just found the effect and a filter after it.
  const int at = findEffect(effects, effect);
  std::swap(effects[at], effects[at + 1]);
}

}  // namespace Edit
