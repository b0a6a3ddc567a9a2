#include "render/output_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "effect/effect_context.h"
#include "effect/output_draw_constants.h"
#include "gpu/device_work.h"
#include "gpu/direct3d_service.h"
#include "gpu/render_buffer.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource/shader_3d_set.h"
#include "gpu/resource_buffer.h"
#include "gpu/resource_convert.h"
#include "gpu/shader/constant_buffer.h"
#include "gpu/shader/shader_binding.h"
#include "gpu/shader/vertex_list.h"
#include "gpu/texture_copy.h"
#include "gpu/texture_view.h"
#include "render/auxiliary_targets.h"
#include "render/control_state.h"
#include "render/effect_chain.h"
#include "render/quad_batch.h"
#include "render/pending_clear.h"
#include "render/texel_footprint.h"
#include "render/transform.h"

namespace Render {
namespace {

using Media::ShaderBindings;
using Media::ShaderStage;

constexpr int kOverBlend = 0;     // premultiplied "over"
constexpr int kReplaceBlend = 3;  // blending off

// The constants of the flat draws from packed YUV pairs (shaders/packed_pair_sample.hlsli),
// pixel slot 1.
struct PackedPairConstants {
  Media::ConversionConstants conversion;
  int32_t size[2];
  int32_t clampEdges;
  int32_t padding;
};
static_assert(sizeof(PackedPairConstants) == 96);

// How the packed-pair shader stands in for a sampler entry: linear or point filtering, with
// a transparent border or clamped edges. The other entries (wrap, mirror) are not emulated.
struct PackedPairSampling {
  bool point;
  bool clampEdges;
};

std::optional<PackedPairSampling> packedPairSampling(int samplerEntry) {
  switch (samplerEntry) {
    case 0: return PackedPairSampling{false, false};
    case 1: return PackedPairSampling{false, true};
    case 5: return PackedPairSampling{true, false};
    case 6: return PackedPairSampling{true, true};
    default: return std::nullopt;
  }
}

void storeTransposed(float out[16], const XMath::Matrix& m) {
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) out[row * 4 + column] = m.m[column][row];
}

void storeRows(float out[16], const XMath::Matrix& m) { std::memcpy(out, m.m, sizeof(m.m)); }

// The whole quads of a list placed in the frame by the object's world-view matrix and
// divided by their depth (w), the opacity in their alpha, into `placed`; false when w
// differs between the corners of a quad (a quad turned away from the eye, whose texture is
// interpolated in perspective) or is not positive. Drawn under no further transform, such
// corners land where the matrix puts them and interpolate the texture as the matrix would:
// with one w for the whole quad, perspective interpolation is linear.
bool placeQuads(const std::vector<Media::XYZ_UV>& list, const XMath::Matrix& worldView,
                float opacity, std::vector<Media::XYZ_UV>& placed) {
  const auto& m = worldView.m;
  placed.clear();
  const std::size_t count = list.size() / 4 * 4;
  float depth = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const Media::XYZ_UV& v = list[i];
    const float w = v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + m[3][3];
    if (i % 4 == 0) depth = w;
    if (!(w > 0.0f) || w != depth) return false;
    Media::XYZ_UV out = v;
    out.x = (v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0]) / w;
    out.y = (v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1]) / w;
    out.z = (v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2]) / w;
    out.alpha = v.alpha * opacity;
    placed.push_back(out);
  }
  return true;
}

// Unbinds the inputs and targets whatever happens in a draw.
struct UnbindAfterDraw {
  ~UnbindAfterDraw() {
    ShaderBindings::setShaderResource(0, nullptr);
    ShaderBindings::setShaderResource(1, nullptr);
    Media::Direct3DService::Get().unbindRenderTargets();
  }
};

// Draws the quads waiting in this thread's open batch, before a draw that does not join it.
void flushOpenBatch() {
  if (QuadBatch* batch = QuadBatch::current()) batch->flush();
}

// Copies the part of `image` that lies on the frame when its texel (0, 0) is at `origin`.
void copyPixelForPixel(Media::RenderBuffer& target, Media::ResourceBuffer& image,
                       PixelOrigin origin) {
  const int64_t left = std::max<int64_t>(origin.x, 0);
  const int64_t top = std::max<int64_t>(origin.y, 0);
  const int64_t right = std::min<int64_t>(int64_t{origin.x} + image.width(), target.width());
  const int64_t bottom = std::min<int64_t>(int64_t{origin.y} + image.height(), target.height());
  if (left >= right || top >= bottom || !target.texture() || !image.texture()) return;
  Media::copyTextureRegion(*target.texture(), static_cast<uint32_t>(left),
                           static_cast<uint32_t>(top), *image.texture(),
                           static_cast<uint32_t>(left - origin.x),
                           static_cast<uint32_t>(top - origin.y),
                           static_cast<uint32_t>(right - left),
                           static_cast<uint32_t>(bottom - top), "Render::OutputDrawer::drawObject");
}

}  // namespace

void OutputDrawer::drawObject(Effect::EffectContext& context, Media::RenderBuffer& target,
                              Media::ResourceBuffer& image) {
  drawWithBlend(context, target, image, -1);
}

void OutputDrawer::drawObjectReplacing(Effect::EffectContext& context,
                                       Media::RenderBuffer& target, Media::ResourceBuffer& image) {
  drawWithBlend(context, target, image, kReplaceBlend);
}

// A blend entry of -1 keeps the one the states choose.
void OutputDrawer::drawWithBlend(Effect::EffectContext& context, Media::RenderBuffer& target,
                                 Media::ResourceBuffer& image, int blendEntry) {
  Resource::ResourceService& resources = Resource::ResourceService::Get();
  Media::Direct3DService& direct3D = Media::Direct3DService::Get();

  const Effect::OutputView view = Chain::getOutputView(context);
  const CameraControlState* camera = published<CameraControlState>(view.cameraControl);
  const Effect::OutputDraw::DrawPath path =
      Effect::OutputDraw::chooseDrawPath(camera != nullptr, target.lightSources.size());
  const bool customList = context.vertexList != nullptr;
  std::shared_ptr<Media::VertexList> list = context.vertexList;
  if (!list)
    list = Media::VertexListQuadPosUvCommon::getQuad(static_cast<float>(image.width()),
                                                     static_cast<float>(image.height()));

  const XMath::Matrix world = Render::getDrawnObjectMatrix(view);
  if (camera && view.billboard != 0) context.individualParts = true;
  const XMath::Matrix worldView = XMath::multiply(world, Render::getViewMatrix(view));

  float projection[16];
  storeTransposed(projection, worldView);
  const int blendMode = Effect::OutputDraw::standardBlendMode(view.blendMode);
  const Effect::OutputDraw::StateEntries states =
      Effect::OutputDraw::chooseStates(view.samplerState, view.culling, customList);
  if (blendEntry < 0) blendEntry = states.blend;

  // The plain quad of an image that no pixel shrinks needs one sample per pixel: the
  // general shader's footprint test and sample grid cost a software rasteriser several
  // times the sample itself, even where no pixel takes the grid.
  const float halfWidth = static_cast<float>(image.width()) / 2;
  const float halfHeight = static_cast<float>(image.height()) / 2;
  const bool singleSample =
      path == Effect::OutputDraw::DrawPath::Plain && !customList && blendMode == 0 &&
      mapsAtMostOneTexel(projection, halfWidth, halfHeight, image.width(),
                         image.height(), target.width(), target.height());
  // Any other flat textured draw where no pixel spans three texels takes the variant that
  // stops at a 2 x 2 grid: the same samples, without the general loop that a software
  // rasteriser pays for in every pixel.
  const bool smallFootprint =
      path == Effect::OutputDraw::DrawPath::Plain && !singleSample &&
      spansUnderThreeTexels(projection, *list, image.width(), image.height(),
                            target.width(), target.height());
  // A picture still in packed YUV pairs is then drawn from them, converted as it is sampled,
  // which spares the full-frame conversion into the working format.
  const Media::ResourceBuffer::PackedPairs* pairs = singleSample ? image.packedPairs() : nullptr;
  const std::optional<PackedPairSampling> sampling =
      pairs ? packedPairSampling(states.sampler) : std::nullopt;

  if (QuadBatch* batch = QuadBatch::current()) {
    // Plain textured quads (the picture's own, or a list of the script's) wait in the open
    // batch; any other draw comes after the quads waiting there.
    thread_local std::vector<Media::XYZ_UV> placed;
    const auto* quads = dynamic_cast<const Media::VertexListQuadPosUv*>(list.get());
    if (path == Effect::OutputDraw::DrawPath::Plain && blendMode == 0 && !sampling && quads &&
        placeQuads(quads->vertices, worldView, view.opacity, placed)) {
      QuadBatch::State state;
      state.target = &target;
      state.image = &image;
      state.sampler = states.sampler;
      state.blendEntry = blendEntry;
      state.rasterizer = states.rasterizer;
      state.singleSample = singleSample;
      state.smallFootprint = smallFootprint;
      PendingClear::takeFor(target, false);
      batch->add(state, placed);
      return;
    }
    batch->flush();
  }

  Resource::Shader3dSet& set = resources.pixelShaders().set3d();
  Resource::Object3dConstants& constants = set.constants();
  std::memcpy(constants.projection, projection, sizeof(projection));
  constants.alpha = view.opacity;
  constants.blend = blendMode;
  if (path == Effect::OutputDraw::DrawPath::Lit) {
    storeRows(constants.normalWorld, XMath::inverse(world));
    constants.shine = view.glossiness;
  }
  set.uploadConstants();
  Media::ConstantBufferCommon pairConstants;
  bool nearest = false;
  if (sampling) {
    // Pixel centres on texel centres: the nearest pixel is the filtered sample, every pixel
    // of the quad is a whole pixel of the picture, and so an opaque picture drawn whole over
    // the frame needs no blending and no read of what lies under it.
    const bool aligned =
        landsOnTexelCentres(constants.projection, halfWidth, halfHeight, image.width(),
                            image.height(), target.width(), target.height());
    PackedPairConstants values{};
    values.conversion = pairs->toWorking;
    values.size[0] = static_cast<int32_t>(image.width());
    values.size[1] = static_cast<int32_t>(image.height());
    nearest = sampling->point || aligned;
    values.clampEdges = sampling->clampEdges ? 1 : 0;
    Media::ConstantBufferCommon::create(pairConstants, &values, sizeof(values));
    if (aligned && blendEntry == kOverBlend && view.opacity == 1.0f) blendEntry = kReplaceBlend;
  }
  // A picture in the frame's own format landing on it pixel for pixel, opaque and unblended,
  // is the same as its texels copied: over a frame still to be cleared (transparent black,
  // under which "over" keeps the picture as it is), or replacing what lies under it.
  const bool copyable = !sampling && path == Effect::OutputDraw::DrawPath::Plain &&
                        !customList && blendMode == 0 && view.opacity == 1.0f &&
                        states.rasterizer == 0 && !image.packedPairs() && !image.empty() &&
                        image.format() == target.format() && !target.isMultisampled();
  const std::optional<PixelOrigin> origin =
      copyable || sampling
          ? pixelForPixelOrigin(constants.projection, halfWidth, halfHeight, image.width(),
                                image.height(), target.width(), target.height())
          : std::nullopt;
  const bool byCopy =
      copyable && origin &&
      (blendEntry == kReplaceBlend ||
       (blendEntry == kOverBlend && PendingClear::heldFor(target)));
  // The frame's clear, if held back, is needless when this draw writes every pixel of the
  // frame: an opaque picture replacing what lies under it, over the whole frame, on both
  // faces.
  const bool replacesFrame =
      (byCopy || (sampling && blendEntry == kReplaceBlend && states.rasterizer == 0)) &&
      origin && coversTarget(*origin, image.width(), image.height(), target.width(),
                             target.height());
  PendingClear::takeFor(target, replacesFrame);
  if (byCopy) {
    copyPixelForPixel(target, image, *origin);
    return;
  }
  // Pairs replacing the frame's pixels one for one are converted on the processor, straight
  // into the frame: the same halves as the nearest-pixel draw, at a small part of what the
  // draw costs a software rasteriser.
  if (sampling && nearest && origin && blendEntry == kReplaceBlend && view.opacity == 1.0f &&
      states.rasterizer == 0 &&
      Media::ResourceConvert().writeConvertedPairs(*pairs, image.width(), image.height(), target,
                                                   origin->x, origin->y))
    return;
  // Every other draw reads the picture in the working format. Pairs still waiting are
  // converted by a draw of their own, so the view is had before this draw binds anything.
  std::shared_ptr<const Media::ShaderResourceView> imageView;
  if (!sampling) imageView = image.createShaderResourceView();

  ShaderBindings::setConstantBuffer(ShaderStage::Vertex, 0, &set.constantBuffer());
  ShaderBindings::setConstantBuffer(ShaderStage::Pixel, 0, &set.constantBuffer());
  ShaderBindings::setSampler(0, resources.samplerStates().get(static_cast<std::size_t>(states.sampler)));
  ShaderBindings::setBlendState(resources.blendStates().get(static_cast<std::size_t>(blendEntry)));
  ShaderBindings::setRasterizerState(
      resources.rasterizerStates().get(static_cast<std::size_t>(states.rasterizer)));

  const UnbindAfterDraw unbind;
  // The object shaders place the corners with the world-view matrix.
  const Media::DeviceWork::Placement placement(worldView);
  // A blend mode combines with what lies under the object: a copy of the frame as input 1.
  std::unique_ptr<Media::ResourceBuffer> frameCopy;
  std::shared_ptr<const Media::ShaderResourceView> frameView;
  if (blendMode != 0) {
    frameCopy = target.createResourceBuffer(true);
    frameView = frameCopy->createShaderResourceView();
    ShaderBindings::setShaderResource(1, frameView.get());
  }

  switch (path) {
    case Effect::OutputDraw::DrawPath::Plain: {
      direct3D.setRenderTarget(target);
      list->bindShader();
      if (sampling) {
        const Media::ShaderResourceView pairView(pairs->uploaded());
        if (nearest)
          set.flatPackedPairsNearest().bind();
        else
          set.flatPackedPairs().bind();
        ShaderBindings::setConstantBuffer(ShaderStage::Pixel, 1, &pairConstants);
        ShaderBindings::setShaderResource(0, &pairView);
        list->draw();
        ShaderBindings::setConstantBuffer(ShaderStage::Pixel, 1, nullptr);
        break;
      }
      if (singleSample)
        set.flatUvSingleSample().bind();
      else if (smallFootprint)
        set.flatUvSmallFootprint().bind();
      ShaderBindings::setShaderResource(0, imageView.get());
      list->draw();
      break;
    }
    case Effect::OutputDraw::DrawPath::Depth: {
      const AuxiliaryTargets targets(target, 3);
      list->bindDepthShader();
      ShaderBindings::setShaderResource(0, imageView.get());
      list->draw();
      break;
    }
    case Effect::OutputDraw::DrawPath::Lit: {
      const AuxiliaryTargets targets(target, 5);
      list->bindOitShader();
      ShaderBindings::setShaderResource(0, imageView.get());
      list->drawWithNormal();
      break;
    }
  }
}

void OutputDrawer::drawObject2D(Effect::EffectContext& context, Media::RenderBuffer& target,
                                Media::ResourceBuffer& image) {
  PendingClear::takeFor(target, false);
  flushOpenBatch();
  // Converting waiting pairs draws: before the constants of this draw are bound.
  image.convertPackedPairs();
  Resource::ResourceService& resources = Resource::ResourceService::Get();
  // The offset from the context's own position and centre, before the output adds its items.
  const int32_t dx = static_cast<int32_t>(std::lround(
      (static_cast<double>(image.width()) - target.width()) * 0.5 +
      (context.outputView.centerX - context.outputView.x)));
  const int32_t dy = static_cast<int32_t>(std::lround(
      (static_cast<double>(image.height()) - target.height()) * 0.5 +
      (context.outputView.centerY - context.outputView.y)));
  const Effect::OutputView view = Chain::getOutputView(context);

  Effect::OutputDraw::Draw2DConstants bytes;
  Media::ConstantBufferCommon constants;
  Resource::PixelShaderList& shaders = resources.pixelShaders();
  if (view.blendMode == 0) {
    std::memcpy(bytes.bytes, &view.opacity, 4);
    std::memcpy(bytes.bytes + 4, &dx, 4);
    std::memcpy(bytes.bytes + 8, &dy, 4);
    Media::ConstantBufferCommon::create(constants, bytes.bytes, sizeof(bytes.bytes));
    shaders.entry(Resource::PixelShaderList::kOpacityOffset)
        .drawInputWithConstantsToRender(target, image, constants, resources.blendStates().get(0));
    return;
  }
  const int32_t blend = view.blendMode;
  std::memcpy(bytes.bytes, &blend, 4);
  std::memcpy(bytes.bytes + 4, &view.opacity, 4);
  std::memcpy(bytes.bytes + 8, &dx, 4);
  std::memcpy(bytes.bytes + 12, &dy, 4);
  Media::ConstantBufferCommon::create(constants, bytes.bytes, sizeof(bytes.bytes));
  std::unique_ptr<Media::ResourceBuffer> frameCopy = target.createResourceBuffer(true);
  ShaderBindings::setConstantBuffer(ShaderStage::Pixel, 0, &constants);
  shaders.entry(Resource::PixelShaderList::kBlendModeOffset)
      .drawTwoInputsToRender(target, image, *frameCopy, resources.blendStates().get(0));
}

void OutputDrawer::drawOffscreen(Effect::EffectContext& context, Media::ResourceBuffer& target,
                                 Media::ResourceBuffer& image) {
  flushOpenBatch();
  const Effect::OutputView view = Chain::getOutputView(context);
  const bool customList = context.vertexList != nullptr;
  std::shared_ptr<Media::VertexList> list = context.vertexList;
  if (!list)
    list = Media::VertexListQuadPosUvCommon::getQuad(static_cast<float>(image.width()),
                                                     static_cast<float>(image.height()));

  // The object as the frame would show it, but flat: no depth or light buffers, opaque as
  // its picture is and with the plain blend; its own opacity and blend mode come later, when
  // the output draws the image that this makes.
  FlatDraw draw;
  draw.worldView = XMath::multiply(Render::getObjectMatrix(view), Render::getViewMatrix(view));
  draw.states = Effect::OutputDraw::chooseStates(view.samplerState, false, customList);
  draw.blendEntry = draw.states.blend;
  drawFlat(target, *list, &image, draw);
}

void OutputDrawer::drawFlat(Media::ResourceBuffer& target, Media::VertexList& list,
                            Media::ResourceBuffer* image, const FlatDraw& draw) {
  flushOpenBatch();
  // Converting waiting pairs draws: before the states of this draw are bound.
  if (image) image->convertPackedPairs();
  Resource::ResourceService& resources = Resource::ResourceService::Get();
  Resource::Shader3dSet& set = resources.pixelShaders().set3d();
  Resource::Object3dConstants& constants = set.constants();
  storeTransposed(constants.projection, draw.worldView);
  constants.alpha = draw.opacity;
  constants.blend = draw.blendMode;
  set.uploadConstants();
  std::shared_ptr<const Media::ShaderResourceView> imageView;
  if (image && !image->empty()) imageView = image->createShaderResourceView();

  ShaderBindings::setConstantBuffer(ShaderStage::Vertex, 0, &set.constantBuffer());
  ShaderBindings::setConstantBuffer(ShaderStage::Pixel, 0, &set.constantBuffer());
  ShaderBindings::setSampler(
      0, resources.samplerStates().get(static_cast<std::size_t>(draw.states.sampler)));
  ShaderBindings::setBlendState(resources.blendStates().get(static_cast<std::size_t>(draw.blendEntry)));
  ShaderBindings::setRasterizerState(
      resources.rasterizerStates().get(static_cast<std::size_t>(draw.states.rasterizer)));
  const UnbindAfterDraw unbind;
  // A blend mode combines with what the image holds: a copy of it as input 1.
  std::unique_ptr<Media::ResourceBuffer> targetCopy;
  std::shared_ptr<const Media::ShaderResourceView> copyView;
  if (draw.blendMode != 0) {
    targetCopy = target.clone();
    copyView = targetCopy->createShaderResourceView();
    ShaderBindings::setShaderResource(1, copyView.get());
  }
  Media::Direct3DService::Get().setRenderTargetBuffer(target);
  const Media::DeviceWork::Placement placement(draw.worldView);
  list.bindShader();
  if (imageView && spansUnderThreeTexels(constants.projection, list, image->width(),
                                         image->height(), static_cast<int32_t>(target.width()),
                                         static_cast<int32_t>(target.height())))
    set.flatUvSmallFootprint().bind();
  ShaderBindings::setShaderResource(0, imageView.get());
  list.draw();
}

void OutputDrawer::drawGathered(const QuadBatch::State& state, Media::VertexList& list) {
  Resource::ResourceService& resources = Resource::ResourceService::Get();
  Resource::Shader3dSet& set = resources.pixelShaders().set3d();
  Resource::Object3dConstants& constants = set.constants();
  // The quads carry their place in the frame and their opacity.
  storeTransposed(constants.projection, XMath::identity());
  constants.alpha = 1.0f;
  constants.blend = 0;
  set.uploadConstants();
  const std::shared_ptr<const Media::ShaderResourceView> imageView =
      state.image->createShaderResourceView();

  ShaderBindings::setConstantBuffer(ShaderStage::Vertex, 0, &set.constantBuffer());
  ShaderBindings::setConstantBuffer(ShaderStage::Pixel, 0, &set.constantBuffer());
  ShaderBindings::setSampler(0, resources.samplerStates().get(static_cast<std::size_t>(state.sampler)));
  ShaderBindings::setBlendState(resources.blendStates().get(static_cast<std::size_t>(state.blendEntry)));
  ShaderBindings::setRasterizerState(
      resources.rasterizerStates().get(static_cast<std::size_t>(state.rasterizer)));
  const UnbindAfterDraw unbind;
  Media::Direct3DService::Get().setRenderTarget(*state.target);
  // The quads carry their place in the frame.
  const Media::DeviceWork::Placement placement(XMath::identity());
  list.bindShader();
  if (state.singleSample)
    set.flatUvSingleSample().bind();
  else if (state.smallFootprint)
    set.flatUvSmallFootprint().bind();
  ShaderBindings::setShaderResource(0, imageView.get());
  list.draw();
}

}  // namespace Render
