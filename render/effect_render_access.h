#pragma once
// Everything the effects ask of the drawing layer and the render engine, in one object the
// program installs at start-up: each part is answered by the piece of the render engine (or
// of the drawing layer's resources) that owns it. The pieces stay usable on their own, so a
// test installs only the one it needs.
#include "effect/render_access.h"
#include "gpu/resource/effect_drawing_resources.h"
#include "render/cache_mask_images.h"
#include "render/output_drawer.h"
#include "render/published_group_gains.h"
#include "render/render_anchor_access.h"

namespace Render {

class EffectRenderAccess : public Effect::RenderAccess {
 public:
  void drawObject(Effect::EffectContext& context, Media::RenderBuffer& target,
                  Media::ResourceBuffer& image) override;
  void drawObjectReplacing(Effect::EffectContext& context, Media::RenderBuffer& target,
                           Media::ResourceBuffer& image) override;
  void drawObject2D(Effect::EffectContext& context, Media::RenderBuffer& target,
                    Media::ResourceBuffer& image) override;
  void drawOffscreen(Effect::EffectContext& context, Media::ResourceBuffer& target,
                     Media::ResourceBuffer& image) override;

  std::pair<float, float> groupGains(const Edit::Object& control,
                                     const Effect::EffectContext& context) const override;

  Effect::OutputView getOutputView(Effect::EffectContext& context) const override;
  XMath::Matrix getObjectMatrix(const Effect::OutputView& view) const override;
  XMath::Matrix getViewMatrix(const Effect::OutputView& view) const override;
  XMath::Matrix getViewProjectionMatrix(const Effect::OutputView& view) const override;
  XMath::Matrix getAnchorMatrix(const Effect::OutputView& view) const override;
  bool isGroupTransformPlain(const Effect::OutputView& view) const override;
  XMath::Matrix getGroupMatrix(const Effect::OutputView& view) const override;
  void storeCameraFocusPoint(const Effect::OutputView& view,
                             const XMath::Vector& point) const override;
  bool isClippingObjectVisible() const override;

  void preloadImage(const std::string& path) override;
  void preloadSceneFrame(int32_t sceneId, double seconds) override;
  Effect::OwnedImage fileImage(const std::string& path) override;
  Effect::OwnedImage sceneFrameImage(int32_t sceneId, double seconds) override;
  Effect::OwnedImage namedBuffer(ResourceCache& cache, const std::string& name) override;

  std::vector<std::string> fontFamilies() const override;
  bool isFontInstalled(std::string_view family) const override;
  std::shared_ptr<Effect::EffectItemSelect::SharedList> figureList() const override;
  Effect::OwnedImage drawFigure(int figure, unsigned width, unsigned height) const override;

 private:
  OutputDrawer drawer_;
  PublishedGroupGains groupGains_;
  RenderAnchorAccess anchors_;
  CacheMaskImages maskImages_;
  Resource::EffectDrawingResources drawing_;
};

}  // namespace Render
