#pragma once
// The gains of the group audio control that governs an object, as its last control step
// published them: the audio outputs multiply them into the object's own gains. The
// program installs it while the render service lives.
#include "effect/render_access.h"

namespace Render {

class PublishedGroupGains : public Effect::RenderAccess {
 public:
  // {1, 1} when the object's first effect is no group audio control.
  std::pair<float, float> groupGains(const Edit::Object& control,
                                     const Effect::EffectContext& context) const override;
};

}  // namespace Render
