// A script's drawing into its temporary buffer: the object image (or quads the script built)
// placed by a view of its own, under the default view of the buffer's size.
#include <memory>

#include "effect/output_draw_constants.h"
#include "effect/output_view.h"
#include "gpu/direct3d_service.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource/shader_3d_set.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/constant_buffer.h"
#include "gpu/shader/shader_binding.h"
#include "gpu/shader/vertex_list.h"
#include "gpu/texture_view.h"
#include "render/transform.h"
#include "script/script_plugin_instance.h"

namespace Plugin {

namespace {

using Media::ShaderBindings;
using Media::ShaderStage;

// Unbinds the inputs and the target whatever happens in the draw.
struct UnbindAfterDraw {
  ~UnbindAfterDraw() {
    ShaderBindings::setShaderResource(0, nullptr);
    ShaderBindings::setShaderResource(1, nullptr);
    Media::Direct3DService::Get().unbindRenderTargets();
  }
};

}  // namespace

void ScriptPluginInstance::drawVertexList(const Effect::OutputView& view,
                                          Media::ResourceBuffer& target,
                                          Media::ResourceBuffer* image, Media::VertexList* list) {
  if (target.empty()) return;
  // Converting waiting pairs draws: before the states of this draw are bound.
  if (image) image->convertPackedPairs();
  std::shared_ptr<Media::VertexList> quad;
  if (!list) {
    if (!image) return;
    quad = Media::VertexListQuadPosUvCommon::getQuad(static_cast<float>(image->width()),
                                                     static_cast<float>(image->height()));
    list = quad.get();
  }
  Resource::ResourceService& resources = Resource::ResourceService::Get();
  Resource::Shader3dSet& set = resources.pixelShaders().set3d();
  Resource::Object3dConstants& constants = set.constants();
  const XMath::Matrix worldView = XMath::multiply(
      Render::getObjectMatrix(view),
      Render::getDefaultView(view, target.width(), target.height()));
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      constants.projection[row * 4 + column] = worldView.m[column][row];
  constants.alpha = view.opacity;
  constants.blend = view.blendMode;
  set.uploadConstants();

  const Effect::OutputDraw::StateEntries states =
      Effect::OutputDraw::chooseStates(view.samplerState, view.culling, quad == nullptr);
  const int blendEntry =
      view.blendMode != 0 ? Effect::OutputDraw::vertexListBlendEntry(view.blendMode) : states.blend;
  std::shared_ptr<const Media::ShaderResourceView> imageView;
  if (image && !image->empty()) imageView = image->createShaderResourceView();

  ShaderBindings::setConstantBuffer(ShaderStage::Vertex, 0, &set.constantBuffer());
  ShaderBindings::setConstantBuffer(ShaderStage::Pixel, 0, &set.constantBuffer());
  ShaderBindings::setSampler(0, resources.samplerStates().get(static_cast<std::size_t>(states.sampler)));
  ShaderBindings::setBlendState(resources.blendStates().get(static_cast<std::size_t>(blendEntry)));
  ShaderBindings::setRasterizerState(
      resources.rasterizerStates().get(static_cast<std::size_t>(states.rasterizer)));
  const UnbindAfterDraw unbind;
  // A blend mode combines with what the buffer holds: a copy of it as input 1.
  std::unique_ptr<Media::ResourceBuffer> targetCopy;
  std::shared_ptr<const Media::ShaderResourceView> copyView;
  if (view.blendMode != 0) {
    targetCopy = target.clone();
    copyView = targetCopy->createShaderResourceView();
    ShaderBindings::setShaderResource(1, copyView.get());
  }
  Media::Direct3DService::Get().setRenderTargetBuffer(target);
  list->bindShader();
  ShaderBindings::setShaderResource(0, imageView.get());
  list->draw();
}

}  // namespace Plugin
