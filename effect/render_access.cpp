/*
 * Supplies the neutral answers of the drawing interface and the switch between them and an
 * installed implementation. Callers fetch the current access through renderAccess() and call its
 * virtual methods; whatever an implementation does not override falls back to the defaults here.
 * Some defaults call other virtual methods, so overriding one can change several answers.
 */
#include "effect/render_access.h"

#include <atomic>

#include "effect/effect_item_font_select.h"

namespace Effect {

namespace {
// The headless access answers from its defaults alone and keeps no state, so one shared
// object serves every caller.
RenderAccess headlessRenderAccess;
// Null stands for the headless object. The pointer is not owned: replacing it deletes nothing, so
// an installed access must outlive its use.
std::atomic<RenderAccess*> installedRenderAccess{nullptr};
}  // namespace

void RenderAccess::drawObject(EffectContext&, Media::RenderBuffer&, Media::ResourceBuffer&) {}

void RenderAccess::drawObjectReplacing(EffectContext& context, Media::RenderBuffer& target,
                                       Media::ResourceBuffer& image) {
  // A virtual call, so an implementation that overrides only drawObject draws through it here too.
  drawObject(context, target, image);
}

void RenderAccess::drawObject2D(EffectContext&, Media::RenderBuffer&, Media::ResourceBuffer&) {}

void RenderAccess::drawOffscreen(EffectContext&, Media::ResourceBuffer&,
                                 Media::ResourceBuffer&) {}

std::pair<float, float> RenderAccess::groupGains(const Edit::Object&,
                                                 const EffectContext&) const {
  return {1.0f, 1.0f};
}

OutputView RenderAccess::getOutputView(EffectContext& context) const {
  return context.outputView;
}

// Each multiply appends a step, so the order matters: the centre moves to the origin first, making
// scale and rotation turn about it, and the position comes last. With centerX 10, scaleX 2, x 100
// and no rotation, a point at 15 goes to 5, then 10, then 110. The view's rotations are in
// degrees.
XMath::Matrix RenderAccess::getObjectMatrix(const OutputView& view) const {
  XMath::Matrix m = XMath::translation(-view.centerX, -view.centerY, -view.centerZ);
  m = XMath::multiply(m, XMath::scaling(view.scaleX, view.scaleY, view.scaleZ));
  m = XMath::multiply(m, XMath::rotationX(XMath::toRadians(view.rotationX)));
  m = XMath::multiply(m, XMath::rotationY(XMath::toRadians(view.rotationY)));
  m = XMath::multiply(m, XMath::rotationZ(XMath::toRadians(view.rotationZ)));
  return XMath::multiply(m, XMath::translation(view.x, view.y, view.z));
}

XMath::Matrix RenderAccess::getViewMatrix(const OutputView&) const {
  return XMath::identity();
}

XMath::Matrix RenderAccess::getViewProjectionMatrix(const OutputView&) const {
  return XMath::identity();
}

XMath::Matrix RenderAccess::getAnchorMatrix(const OutputView& view) const {
  // Follows an overridden getObjectMatrix, so handles stay with the object unless this method is
  // overridden as well.
  return getObjectMatrix(view);
}

bool RenderAccess::isGroupTransformPlain(const OutputView&) const { return true; }

XMath::Matrix RenderAccess::getGroupMatrix(const OutputView&) const {
  return XMath::identity();
}

void RenderAccess::storeCameraFocusPoint(const OutputView&, const XMath::Vector&) const {}

bool RenderAccess::isClippingObjectVisible() const { return true; }

void RenderAccess::preloadImage(const std::string&) {}

void RenderAccess::preloadSceneFrame(int32_t, double) {}

OwnedImage RenderAccess::fileImage(const std::string&) { return {}; }

OwnedImage RenderAccess::sceneFrameImage(int32_t, double) { return {}; }

OwnedImage RenderAccess::namedBuffer(Render::ResourceCache&, const std::string&) { return {}; }

std::vector<std::string> RenderAccess::fontFamilies() const { return {}; }

bool RenderAccess::isFontInstalled(std::string_view) const { return true; }

std::shared_ptr<EffectItemSelect::SharedList> RenderAccess::figureList() const {
  return nullptr;
}

OwnedImage RenderAccess::drawFigure(int, unsigned, unsigned) const { return {}; }

void setRenderAccess(RenderAccess* access) {
  // The new access is stored before the font list is dropped, so a list built after the drop asks
  // the new one.
  installedRenderAccess.store(access);
  EffectItemFontSelect::dropFontList();
}

RenderAccess& renderAccess() {
  // Loaded once into a local, so the null test and the returned reference concern the same
  // pointer.
  RenderAccess* access = installedRenderAccess.load();
  return access ? *access : headlessRenderAccess;
}

XMath::Matrix getWorldViewMatrix(const OutputView& view) {
  // Both matrices come from one access. In the headless case the view is the identity, which
  // leaves the object matrix unchanged.
  const RenderAccess& render = renderAccess();
  return XMath::multiply(render.getObjectMatrix(view), render.getViewMatrix(view));
}

}  // namespace Effect
