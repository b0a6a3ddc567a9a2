/*
 * Takes a group's left and right gains from its control's first effect, with unity gain as the
 * fallback.
 */
#include "render/published_group_gains.h"

#include "edit/object.h"
#include "render/control_state.h"

namespace Render {

std::pair<float, float> PublishedGroupGains::groupGains(const Edit::Object& control,
                                                        const Effect::EffectContext&) const {
  if (control.effects.empty() || !control.effects.front()) return {1.0f, 1.0f};
  const auto* state =
      dynamic_cast<const GroupAudioControlState*>(control.effects.front().get());
  // The cast gives null for any other effect type, which leaves the sound unchanged.
  if (!state) return {1.0f, 1.0f};
  return {state->gainLeft, state->gainRight};
}

}  // namespace Render
