/*
 * Hands the anchor code its view and matrices, from the installed render engine or from the plain
 * defaults of the base class. Callers go through anchorRenderAccess(), which picks the object; the
 * virtual calls then reach the engine's overrides or the bodies here. The installed pointer is not
 * owned, so its object has to live until it is replaced or removed.
 */
#include "effect/anchor_render_access.h"

#include <atomic>

namespace Effect {

namespace {
const AnchorRenderAccess headlessAnchorRenderAccess;
std::atomic<const AnchorRenderAccess*> installedAnchorRenderAccess{nullptr};
}  // namespace

OutputView AnchorRenderAccess::getOutputView(EffectContext& context) const {
  return context.outputView;
}

XMath::Matrix AnchorRenderAccess::getObjectMatrix(const OutputView& view) const {
  // The left factor acts first, so the centre moves to the origin before the scale and rotations
  // work around it. With centre 10, scale 2, no rotation and x 100, a point at 15 becomes 5, then
  // 10, then 110.
  XMath::Matrix m = XMath::translation(-view.centerX, -view.centerY, -view.centerZ);
  m = XMath::multiply(m, XMath::scaling(view.scaleX, view.scaleY, view.scaleZ));
  m = XMath::multiply(m, XMath::rotationX(XMath::toRadians(view.rotationX)));
  m = XMath::multiply(m, XMath::rotationY(XMath::toRadians(view.rotationY)));
  m = XMath::multiply(m, XMath::rotationZ(XMath::toRadians(view.rotationZ)));
  return XMath::multiply(m, XMath::translation(view.x, view.y, view.z));
}

XMath::Matrix AnchorRenderAccess::getViewMatrix(const OutputView&) const {
  return XMath::identity();
}

XMath::Matrix AnchorRenderAccess::getViewProjectionMatrix(const OutputView&) const {
  return XMath::identity();
}

XMath::Matrix AnchorRenderAccess::getAnchorMatrix(const OutputView& view) const {
  return getObjectMatrix(view);
}

bool AnchorRenderAccess::isGroupTransformPlain(const OutputView&) const { return true; }

XMath::Matrix AnchorRenderAccess::getGroupMatrix(const OutputView&) const {
  return XMath::identity();
}

void AnchorRenderAccess::storeCameraFocusPoint(const OutputView&, const XMath::Vector&) const {}

bool AnchorRenderAccess::isClippingObjectVisible() const { return true; }

void setAnchorRenderAccess(const AnchorRenderAccess* access) { installedAnchorRenderAccess.store(access); }

const AnchorRenderAccess& anchorRenderAccess() {
  // Loaded once, so the null test and the dereference see the same pointer.
  const AnchorRenderAccess* access = installedAnchorRenderAccess.load();
  return access ? *access : headlessAnchorRenderAccess;
}

XMath::Matrix getWorldViewMatrix(const OutputView& view) {
  const AnchorRenderAccess& render = anchorRenderAccess();
  return XMath::multiply(render.getObjectMatrix(view), render.getViewMatrix(view));
}

}  // namespace Effect
