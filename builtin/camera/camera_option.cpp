/*
 * Writes a facing value and a back-face flag into the context's output view while the picture
 * passes through, so the settings act only on what reads that view afterwards.
 */
#include "builtin/camera/camera_option.h"

#include "builtin/choice_lists.h"

namespace Effect {

CameraOption::CameraOption()
    : EffectBase(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      facing(items, "オブジェクトの向き", 0, ObjectFacingList()),
      hideBackFace(items, "裏面を表示しない", false) {
  label = "カメラ制御";
}

std::shared_ptr<EffectBase> CameraOption::create() const {
  return std::make_shared<CameraOption>();
}

OwnedImage CameraOption::filterVideo(EffectContext& context, OwnedImage image) {
  // Plain item values, with no evaluation at the frame.
  context.outputView.culling = hideBackFace.value;
  context.outputView.billboard = facing.value;
  return image;
}

}  // namespace Effect
