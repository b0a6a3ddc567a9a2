/*
 * Forwards each request of the effects to one of five member objects: the drawer, the group gains,
 * the anchor and view queries, the mask images or the drawing resources. Arguments go through
 * unchanged and results come straight back, with no check, lock or catch in between, so
 * preconditions and exceptions are those of the member called. Calls that belong together, such as
 * a preload and its later read, meet in the same member.
 */
#include "render/effect_render_access.h"

namespace Render {

void EffectRenderAccess::drawObject(Effect::EffectContext& context, Media::RenderBuffer& target,
                                    Media::ResourceBuffer& image) {
  drawer_.drawObject(context, target, image);
}

void EffectRenderAccess::drawObjectReplacing(Effect::EffectContext& context,
                                             Media::RenderBuffer& target,
                                             Media::ResourceBuffer& image) {
  drawer_.drawObjectReplacing(context, target, image);
}

void EffectRenderAccess::drawObject2D(Effect::EffectContext& context,
                                      Media::RenderBuffer& target, Media::ResourceBuffer& image) {
  drawer_.drawObject2D(context, target, image);
}

// Target and image have the same type here, unlike in the other draws, so swapped arguments would
// still compile: the target comes first.
void EffectRenderAccess::drawOffscreen(Effect::EffectContext& context,
                                       Media::ResourceBuffer& target,
                                       Media::ResourceBuffer& image) {
  drawer_.drawOffscreen(context, target, image);
}

std::pair<float, float> EffectRenderAccess::groupGains(
    const Edit::Object& control, const Effect::EffectContext& context) const {
  return groupGains_.groupGains(control, context);
}

// Takes the context as non-const, while the matrix queries below need only a finished view such as
// the one returned here.
Effect::OutputView EffectRenderAccess::getOutputView(Effect::EffectContext& context) const {
  return anchors_.getOutputView(context);
}

XMath::Matrix EffectRenderAccess::getObjectMatrix(const Effect::OutputView& view) const {
  return anchors_.getObjectMatrix(view);
}

XMath::Matrix EffectRenderAccess::getViewMatrix(const Effect::OutputView& view) const {
  return anchors_.getViewMatrix(view);
}

XMath::Matrix EffectRenderAccess::getViewProjectionMatrix(const Effect::OutputView& view) const {
  return anchors_.getViewProjectionMatrix(view);
}

XMath::Matrix EffectRenderAccess::getAnchorMatrix(const Effect::OutputView& view) const {
  return anchors_.getAnchorMatrix(view);
}

bool EffectRenderAccess::isGroupTransformPlain(const Effect::OutputView& view) const {
  return anchors_.isGroupTransformPlain(view);
}

XMath::Matrix EffectRenderAccess::getGroupMatrix(const Effect::OutputView& view) const {
  return anchors_.getGroupMatrix(view);
}

// Const although it stores: the point goes on through a const call on anchors_.
void EffectRenderAccess::storeCameraFocusPoint(const Effect::OutputView& view,
                                               const XMath::Vector& point) const {
  anchors_.storeCameraFocusPoint(view, point);
}

bool EffectRenderAccess::isClippingObjectVisible() const {
  return anchors_.isClippingObjectVisible();
}

void EffectRenderAccess::preloadImage(const std::string& path) { maskImages_.preloadImage(path); }

// The time stays in seconds, not rounded to a frame here, so a preload and a sceneFrameImage call
// given the same value reach maskImages_ with the same value.
void EffectRenderAccess::preloadSceneFrame(int32_t sceneId, double seconds) {
  maskImages_.preloadSceneFrame(sceneId, seconds);
}

Effect::OwnedImage EffectRenderAccess::fileImage(const std::string& path) {
  return maskImages_.fileImage(path);
}

Effect::OwnedImage EffectRenderAccess::sceneFrameImage(int32_t sceneId, double seconds) {
  return maskImages_.sceneFrameImage(sceneId, seconds);
}

// The cache is the caller's; this object only passes the reference on.
Effect::OwnedImage EffectRenderAccess::namedBuffer(ResourceCache& cache,
                                                   const std::string& name) {
  return maskImages_.namedBuffer(cache, name);
}

std::vector<std::string> EffectRenderAccess::fontFamilies() const {
  return drawing_.fontFamilies();
}

// The view is handed on without a copy, so its characters must stay alive during the call.
bool EffectRenderAccess::isFontInstalled(std::string_view family) const {
  return drawing_.isFontInstalled(family);
}

std::shared_ptr<Effect::EffectItemSelect::SharedList> EffectRenderAccess::figureList() const {
  return drawing_.figureList();
}

// The sizes are unsigned and unchecked: a caller's int of -1 would arrive as 4294967295 where
// unsigned has 32 bits.
Effect::OwnedImage EffectRenderAccess::drawFigure(int figure, unsigned width,
                                                  unsigned height) const {
  return drawing_.drawFigure(figure, width, height);
}

}  // namespace Render
