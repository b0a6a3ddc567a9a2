/*
 * Turns a percentage evaluated at the frame into a fraction in the context's output view, for
 * whatever reads that view later, and hands the picture on.
 */
#include "builtin/camera/material_setting.h"

namespace Effect {

MaterialSetting::MaterialSetting()
    : EffectBase(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      glossiness(items, "光沢度", 70.0, 0.0, 100.0, 1.0) {
  label = "カメラ制御";
}

std::shared_ptr<EffectBase> MaterialSetting::create() const {
  return std::make_shared<MaterialSetting>();
}

OwnedImage MaterialSetting::filterVideo(EffectContext& context, OwnedImage image) {
  // The default of 70 becomes 0.7, and the item's range keeps the result between 0 and 1.
  context.outputView.glossiness = static_cast<float>(glossiness.getValue(context) * 0.01);
  return image;
}

}  // namespace Effect
