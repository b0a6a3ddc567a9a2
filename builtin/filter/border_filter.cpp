#include "builtin/filter/border_filter.h"

#include <cmath>
#include <cstdint>

#include "gpu/device_work.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/shader_binding.h"

namespace Effect {
namespace {

// Blend state of the shared list: the premultiplied "over".
constexpr std::size_t kBlendOver = 0;
// Sampler state of the shared list: linear, transparent outside.
constexpr std::size_t kBorderFilterLinearBorderSampler = 0;

// One reduction pass along an axis: output texel i is the mean of `step` input texels from
// i x step.
OwnedImage reduce(Media::ResourceBuffer& input, int shader, int32_t width, int32_t height,
                  int32_t step) {
  auto output = std::make_unique<Media::ResourceBuffer>(width, height);
  const int32_t constants[2] = {step, 0};
  Resource::ResourceService& service = Resource::ResourceService::Get();
  // Each output texel reads `step` input texels.
  const Media::DeviceWork::Samples cost(static_cast<uint64_t>(step));
  service.drawWithSharedConstants(service.pixelShaders().entry(shader), *output, input, constants,
                                  sizeof(constants), nullptr);
  return adoptBuffer(std::move(output));
}

int32_t divideUp(int32_t value, int32_t divisor) { return (value + divisor - 1) / divisor; }

// What one pixel of the border reads: at most the square of its window, `reach` each way.
uint64_t windowSamples(int reach) {
  const auto side = static_cast<uint64_t>(2 * reach + 1);
  return side * side;
}

}  // namespace

// The shaders in the order of the Shader numbers.
BorderShaders::BorderShaders()
    : FilterShaderSet({"border_texel_ps", "border_sample_ps"}, {}, sizeof(BorderConstants)) {}

BorderFilter::BorderFilter()
    : ShaderFilter(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      size(items, "サイズ", 5.0, 0.0, 500.0, 1.0),
      blur(items, "ぼかし", 5.0, 0.0, 100.0, 1.0),
      color(items, "縁色", 0xFFFFFF) {
  label = "装飾";
}

std::shared_ptr<EffectBase> BorderFilter::create() const {
  return std::make_shared<BorderFilter>();
}

// The outline reaches its size from the picture. A large one reads a copy shrunk in blocks
// that start at the picture's corner, a few blocks further: on a part of a larger picture the
// blocks start where the whole's do, the part cut by less than a block on its first sides.
std::optional<PictureReach> BorderFilter::pictureReach(EffectContext& context) {
  const double range = std::round(context.pixels(size.getValue(context)));
  if (!(range > 0.0)) return PictureReach{};
  if (!(range <= kMaxRange)) return std::nullopt;
  if (range <= kTexelRangeLimit) return PictureReach::around(range + 1.0);
  const int factor = shrinkFactor(static_cast<int>(range));
  return PictureReach::around(range + 4.0 * factor + 2.0);
}

OwnedImage BorderFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image || image->empty()) return image;
  const auto range = static_cast<int>(std::lround(context.pixels(size.getValue(context))));
  if (range <= 0) return image;
  const float rgba[4] = {static_cast<float>(color.red) / 255.0f,
                         static_cast<float>(color.green) / 255.0f,
                         static_cast<float>(color.blue) / 255.0f, 1.0f};
  const auto softness = static_cast<int>(std::lround(blur.getValue(context)));
  if (range > kTexelRangeLimit && context.wholePicture) {
    image = onTheWholesBlocks(context, std::move(image), shrinkFactor(range));
    if (!image) return image;
    // The whole grows by the outline on each side, about the same middle.
    context.wholePicture->width += 2.0 * range;
    context.wholePicture->height += 2.0 * range;
  }
  OwnedImage outline = makeBorder(*image, range, softness, rgba);

  // The picture goes over the outline's middle.
  const int32_t offset[2] = {
      (static_cast<int32_t>(image->width()) - static_cast<int32_t>(outline->width())) / 2,
      (static_cast<int32_t>(image->height()) - static_cast<int32_t>(outline->height())) / 2};
  Resource::ResourceService& service = Resource::ResourceService::Get();
  service.drawWithSharedConstants(
      service.pixelShaders().entry(Resource::PixelShaderList::kCopyOffset), *outline, *image,
      offset, sizeof(offset), service.blendStates().get(kBlendOver));
  return outline;
}

OwnedImage BorderFilter::onTheWholesBlocks(EffectContext& context, OwnedImage image,
                                           int factor) {
  const EffectContext::PartPlace place = context.partPlace(image->width(), image->height());
  // The pixels before the whole's next block boundary: left out (they lie in the reach that
  // the part has past what shows), so that the part's blocks are the whole's.
  const auto before = [factor](double at) {
    const auto first = static_cast<int64_t>(std::llround(at));
    return static_cast<int32_t>(((factor - first % factor) % factor + factor) % factor);
  };
  const int32_t x0 = before(place.left);
  const int32_t y0 = before(place.top);
  if (x0 == 0 && y0 == 0) return image;
  const auto width = static_cast<int32_t>(image->width()) - x0;
  const auto height = static_cast<int32_t>(image->height()) - y0;
  if (width < 1 || height < 1) return {};
  auto kept = std::make_unique<Media::ResourceBuffer>(width, height);
  kept->copyRect(*image, x0, y0, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  // The same point of the picture stays at the pivot: the middle moved by half the cut.
  context.outputView.centerX -= static_cast<float>(x0) * 0.5f;
  context.outputView.centerY -= static_cast<float>(y0) * 0.5f;
  return adoptBuffer(std::move(kept));
}

BorderConstants BorderFilter::texelConstants(int range, int softness,
                                             const float (&rgba)[4]) {
  BorderConstants constants;
  for (int c = 0; c < 4; ++c) constants.color[c] = rgba[c];
  constants.range = range;
  constants.inverseRange = 1.0f / static_cast<float>(range);
  constants.offset[0] = constants.offset[1] = -static_cast<float>(range);
  const float reach = static_cast<float>(range * softness) / 100.0f + 1.0f;
  constants.limit = reach * reach;
  return constants;
}

int BorderFilter::shrinkFactor(int range) { return range / kTexelRangeLimit + 1; }

BorderConstants BorderFilter::sampledConstants(int width, int height, int range, int softness,
                                               const float (&rgba)[4]) {
  // A large outline reads a copy shrunk by `factor` with `steps` samples either way, each a
  // little over `factor` pixels apart, so the window still reaches the size (plus what the
  // shrink smeared) from the pixel.
  const int factor = shrinkFactor(range);
  const int steps = (range + range / kTexelRangeLimit + 1) / factor;
  // Texture units of the shrunk copy, whose texels each stand for `factor` pixels (the last
  // one too, however many of them the picture has), so that a pixel reads the blocks at its
  // own place whatever the picture's width: on a width the factor does not divide, the
  // outline drifted up to a block off the picture towards its far side.
  const float u = 1.0f / static_cast<float>(factor * divideUp(width, factor));
  const float v = 1.0f / static_cast<float>(factor * divideUp(height, factor));
  const auto reach = static_cast<float>(2 * (factor - 1) + range);
  BorderConstants constants;
  for (int c = 0; c < 4; ++c) constants.color[c] = rgba[c];
  constants.range = steps;
  constants.inverseRange = 1.0f / static_cast<float>(steps);
  constants.ratio[0] = u;
  constants.ratio[1] = v;
  constants.step[0] = reach * u / static_cast<float>(steps);
  constants.step[1] = reach * v / static_cast<float>(steps);
  // The shader's window is centred on the offset position: the pixel's place in the input.
  constants.offset[0] = -static_cast<float>(range) * u;
  constants.offset[1] = -static_cast<float>(range) * v;
  const float limit = static_cast<float>(steps * softness) / 100.0f + 1.0f;
  constants.limit = limit * limit;
  return constants;
}

OwnedImage BorderFilter::makeBorder(Media::ResourceBuffer& input, int range, int softness,
                                    const float (&rgba)[4]) {
  const auto width = static_cast<int32_t>(input.width());
  const auto height = static_cast<int32_t>(input.height());
  auto output = std::make_unique<Media::ResourceBuffer>(width + 2 * range, height + 2 * range);
  CommonResource& shaders = resource();

  if (range <= kTexelRangeLimit) {
    const BorderConstants constants = texelConstants(range, softness, rgba);
    const auto lock = shaders.lock();
    const Media::DeviceWork::Samples cost(windowSamples(constants.range));
    shaders.pixelShader(kTexelShader)
        .drawInputWithConstants(*output, input, shaders.writeConstants(&constants), nullptr);
    return adoptBuffer(std::move(output));
  }

  OwnedImage shrunk = shrink(input, shrinkFactor(range));
  const BorderConstants constants = sampledConstants(width, height, range, softness, rgba);
  ::Shader::SamplerStateList& samplers = Resource::ResourceService::Get().samplerStates();
  const auto lock = shaders.lock();
  Media::ShaderBindings::setSampler(0, samplers.get(kBorderFilterLinearBorderSampler));
  const Media::DeviceWork::Samples cost(windowSamples(constants.range));
  shaders.pixelShader(kSampledShader)
      .drawInputWithConstants(*output, *shrunk, shaders.writeConstants(&constants), nullptr);
  return adoptBuffer(std::move(output));
}

OwnedImage BorderFilter::shrink(Media::ResourceBuffer& input, int factor) {
  const auto width = static_cast<int32_t>(input.width());
  const auto height = static_cast<int32_t>(input.height());
  OwnedImage rows = reduce(input, Resource::PixelShaderList::kBoxReduceVertical, width,
                           divideUp(height, factor), factor);
  return reduce(*rows, Resource::PixelShaderList::kBoxReduceHorizontal, divideUp(width, factor),
                divideUp(height, factor), factor);
}

}  // namespace Effect
