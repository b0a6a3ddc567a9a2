#include "effect/setting_block_access.h"

#include <atomic>
#include <utility>

#include "effect/effect_base.h"
#include "effect/effect_event_param.h"

namespace Effect {
namespace {

std::atomic<SettingBlockAccess*> installedAccessSettingBlockAccess{nullptr};

}  // namespace

void setSettingBlockAccess(SettingBlockAccess* access) { installedAccessSettingBlockAccess.store(access); }

bool setItemHoverAction(Component::EffectSetting& block, const EffectItem& item,
                        std::function<void()> action) {
  SettingBlockAccess* access = installedAccessSettingBlockAccess.load();
  return access && access->setHoverAction(block, item, std::move(action));
}

bool requestInfoOnHover(Component::EffectSetting& block, EffectBase& effect,
                        const EffectItem& item) {
  // The block holds the effect for as long as its rows live, so the row may keep a plain
  // reference to it.
  return setItemHoverAction(block, item, [&effect] {
    EffectEventParam event;
    event.kind = EffectEventParam::ShowInfo;
    effect.editEvent(event);
  });
}

}  // namespace Effect
