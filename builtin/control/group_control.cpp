/*
 * Computes the transform a group control publishes for the objects it governs: a world matrix, a
 * view matrix and a flag telling whether the group leaves them flat. A nested group chains its
 * world matrix onto the enclosing one and takes over that group's view, so the whole nest shares
 * the outermost perspective. Only a group without an enclosing one builds its own view.
 */
#include "builtin/control/group_control.h"

#include "gpu/render_buffer.h"
#include "render/transform.h"

#include "effect/item_links.h"

namespace Effect {

GroupControl::GroupControl()
    : MoveEffect(kName, EffectType::Control, MediaType::Video, TargetType::Video),
      x(items, "X", 0.0, -100000.0, 100000.0, 0.01),
      y(items, "Y", 0.0, -100000.0, 100000.0, 0.01),
      z(items, "Z", 0.0, -100000.0, 100000.0, 0.01),
      rotationX(items, "X軸回転", 0.0, -3600.0, 3600.0, 0.01),
      rotationY(items, "Y軸回転", 0.0, -3600.0, 3600.0, 0.01),
      rotationZ(items, "Z軸回転", 0.0, -3600.0, 3600.0, 0.01),
      zoom(items, "拡大率", 100.0, 0.0, 10000.0, 0.001),
      layerRange(items, "対象レイヤー数", 0) {
  linkItems(positionItems, {&x, &y, &z});
  label = "オブジェクト制御";
}

std::shared_ptr<EffectBase> GroupControl::create() const {
  return std::make_shared<GroupControl>();
}

EffectItemLayerRange* GroupControl::getLayerRange() { return &layerRange; }

}  // namespace Effect

namespace Effect {

XMath::Matrix GroupControl::getWorldMatrix(const EffectContext& context) const {
  const auto value = [&](const EffectItemNumber& item) {
    return static_cast<float>(item.getValue(context));
  };
  const float scale = value(zoom) * 0.01f;
  // Factors apply from left to right: rotation about Z, Y, X, then scale, then translation. With
  // translation last the position is neither turned nor scaled: at zoom 200 and X 50, a point at x
  // = 10 lands on 70.
  XMath::Matrix world = XMath::rotationZ(XMath::toRadians(value(rotationZ)));
  world = XMath::multiply(world, XMath::rotationY(XMath::toRadians(value(rotationY))));
  world = XMath::multiply(world, XMath::rotationX(XMath::toRadians(value(rotationX))));
  world = XMath::multiply(world, XMath::scaling(scale, scale, scale));
  return XMath::multiply(world, XMath::translation(value(x), value(y), value(z)));
}

// X and Y are left out because moving within the plane keeps it flat. The comparisons are exact,
// so a rotation of 360 counts as not flat.
bool GroupControl::isFlatAt(const EffectContext& context) const {
  const auto value = [&](const EffectItemNumber& item) {
    return static_cast<float>(item.getValue(context));
  };
  return value(zoom) == 100.0f && value(z) == 0.0f && value(rotationZ) == 0.0f &&
         value(rotationY) == 0.0f && value(rotationX) == 0.0f;
}

void GroupControl::controlVideo(EffectContext& context) {
  const XMath::Matrix own = getWorldMatrix(context);
  // The check against this keeps the group from multiplying its matrix by its own earlier result.
  if (const auto* enclosing = Render::published<Render::GroupControlState>(
          context.outputView.groupControl);
      enclosing && enclosing != this) {
    worldMatrix = XMath::multiply(own, enclosing->worldMatrix);
    viewMatrix = enclosing->viewMatrix;
    // One tilted, scaled or depth-shifted group anywhere up the chain makes the nested ones not
    // flat.
    isFlat = enclosing->isFlat && isFlatAt(context);
    return;
  }
  worldMatrix = own;
  // The group's own perspective: its vanishing point is the group's position, and points at
  // z = 0 keep their place and size on screen.
  Effect::OutputView view;
  view.x = static_cast<float>(x.getValue(context));
  view.y = static_cast<float>(y.getValue(context));
  const Media::RenderBuffer* frame = context.outputView.target;
  viewMatrix = Render::getDefaultView(view, frame ? static_cast<unsigned>(frame->width()) : 0u,
                                      frame ? static_cast<unsigned>(frame->height()) : 0u);
  isFlat = isFlatAt(context);
}

}  // namespace Effect
