/*
 * Declares the camera's items with their defaults and ranges, groups them for joint editing and
 * manages the guide resource. One instance creates the resource, and others take a shared pointer
 * to it from that prototype.
 */
#include "builtin/control/camera_control.h"

#include "effect/item_links.h"

namespace Effect {

CameraControl::CameraControl()
    : MoveEffect(kName, EffectType::Control, MediaType::Video, TargetType::Video),
      x(items, "X", 0.0, -100000.0, 100000.0, 0.01),
      y(items, "Y", 0.0, -100000.0, 100000.0, 0.01),
      z(items, "Z", -1024.0, -100000.0, 100000.0, 0.01),
      targetX(items, "目標X", 0.0, -100000.0, 100000.0, 0.01),
      targetY(items, "目標Y", 0.0, -100000.0, 100000.0, 0.01),
      targetZ(items, "目標Z", 0.0, -100000.0, 100000.0, 0.01),
      targetLayer(items, "目標レイヤー", 0.0, 0.0, 1000.0, 1.0),
      roll(items, "傾き", 0.0, -3600.0, 3600.0, 0.01),
      fieldOfView(items, "視野角", 0.0, 0.0, 120.0, 0.01),
      layerRange(items, "対象レイヤー数", 0) {
  // The order matters: the preview edits take entries 0, 1 and 2 of each list as X, Y and Z.
  linkItems(positionItems, {&x, &y, &z});
  linkItems(targetItems, {&targetX, &targetY, &targetZ});
  targetLayer.setZeroText("---");
  fieldOfView.setZeroText("既定値");
  label = "オブジェクト制御";
  // Replaces the Video target passed to the base constructor.
  targetType = TargetType::Camera;
}

std::shared_ptr<EffectBase> CameraControl::create() const {
  return std::make_shared<CameraControl>();
}

EffectItemLayerRange* CameraControl::getLayerRange() { return &layerRange; }

void CameraControl::createResource() { resource_ = std::make_shared<CommonResource>(); }

void CameraControl::shareResource(const EffectBase& prototype) {
  // The reference cast throws std::bad_cast if the prototype is not a CameraControl.
  resource_ = dynamic_cast<const CameraControl&>(prototype).resource_;
}

}  // namespace Effect
