/*
 * Extracts the over-bright part of a frame into its own buffer, widens it with a two-pass box blur
 * and adds it back to the frame between blurs. The blurs work in place on that one buffer, so each
 * stage starts from the previous result and the glow widens cumulatively. Both public entries lock
 * the shader set before they reach the blur, which writes the set's constants and takes no lock
 * itself.
 */
#include "builtin/camera/light_bloom_resource.h"

#include <algorithm>
#include <cstdint>

#include "gpu/device_work.h"
#include "gpu/render_buffer.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/shader_binding.h"

namespace Effect {
namespace {

// The shared blend state that adds the source scaled by the blend factor.
constexpr std::size_t kAddScaled = 13;

}  // namespace

LightBloomResource::LightBloomResource() = default;
LightBloomResource::~LightBloomResource() = default;

void LightBloomResource::blur(Media::ResourceBuffer& image, Media::ResourceBuffer& scratch,
                              int range) {
  if (range <= 0) return;
  const auto lock = shaders_.lock();
  blurLoaded(image, scratch, range);
}

void LightBloomResource::blurLoaded(Media::ResourceBuffer& image, Media::ResourceBuffer& scratch,
                                    int range) {
  // Small spreads reach this: a spread of 10 gives the radii 0, 0, 1, 2 and 5, so the first
  // addition uses the unblurred bright part.
  if (range <= 0) return;
  BloomBlurConstants values;
  values.range = range;
  values.divive = 1.0f / static_cast<float>(2 * range + 1);
  Media::ConstantBufferCommon& constants = shaders_.writeConstants(&values);
  // Each pixel reads its window, as far as the picture reaches.
  const auto reach = std::min<uint64_t>(static_cast<uint64_t>(range),
                                        std::max(image.width(), image.height()));
  // The window is capped at the longer side: a range of 500 on a 100 x 50 picture counts 2 * 100 +
  // 1 = 201 samples. The object lives until both draws are issued.
  const Media::DeviceWork::Samples cost(2 * reach + 1);
  // The first pass leaves its result in scratch and the second brings it back, so the final blur
  // ends in image.
  shaders_.pixelShader(0).drawInputWithConstants(scratch, image, constants, nullptr);
  shaders_.pixelShader(1).drawInputWithConstants(image, scratch, constants, nullptr);
}

void LightBloomResource::apply(Media::RenderBuffer& frame, float strength, int spread) {
  // The negated comparison also turns away a NaN strength.
  if (!(strength > 0.0f) || spread <= 0 || !frame.texture()) return;
  const auto lock = shaders_.lock();
  Resource::ResourceService& resources = Resource::ResourceService::Get();
  Resource::PixelShaderList& shaders = resources.pixelShaders();

  // The bright part: what lies above a luma of 1, limited to 1.
  Media::ResourceBuffer bright(frame.width(), frame.height());
  const float pass[3] = {1.0f, 1.0f, 1.0f};  // threshold, ratio, limit
  {
    const Resource::ResourceService::SharedConstantsScope shared(resources, pass, sizeof(pass));
    Media::ShaderBindings::setConstantBuffer(Media::ShaderStage::Pixel, 0, &shared.buffer());
    shaders.entry(Resource::PixelShaderList::kBrightPass).drawRenderInput(bright, frame);
  }

  Media::ResourceBuffer scratch(bright.width(), bright.height());
  // A spread of 8 with a strength of 50 gives 0.5, applied at each of the four additions.
  const float weight = static_cast<float>(spread) * strength / 800.0f;
  const float factor[4] = {weight, weight, weight, weight};
  Media::PixelShader& copy = shaders.entry(Resource::PixelShaderList::kCopy);
  const auto addToFrame = [&] {
    copy.drawInputToRender(frame, bright, factor, resources.blendStates().get(kAddScaled));
  };
  blurLoaded(bright, scratch, spread / 16);
  blurLoaded(bright, scratch, spread / 16);
  addToFrame();
  blurLoaded(bright, scratch, spread / 8);
  addToFrame();
  blurLoaded(bright, scratch, spread / 4);
  addToFrame();
  blurLoaded(bright, scratch, spread / 2);
  addToFrame();
}

}  // namespace Effect
