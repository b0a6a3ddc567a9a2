#include "builtin/filter/polar_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "builtin/filter/area_sample.h"
#include "builtin/filter/resize_filter.h"
#include "gpu/device_work.h"
#include "gpu/pixel_format.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/shader_binding.h"

namespace Effect {

PolarShaders::PolarShaders()
    : FilterShaderSet({"polar_ps"}, {}, sizeof(PolarConstants)) {}

PolarFilter::PolarFilter()
    : ShaderFilter(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      centerWidth(items, "中心幅", 0.0, 0.0, 2000.0, 1.0),
      zoom(items, "拡大率", 100.0, 100.0, 800.0, 0.01),
      rotation(items, "回転", 0.0, -3600.0, 3600.0, 0.01),
      swirl(items, "渦巻", 0.0, -8.0, 8.0, 0.001) {
  label = "変形";
}

std::shared_ptr<EffectBase> PolarFilter::create() const { return std::make_shared<PolarFilter>(); }

}  // namespace Effect

namespace Effect {
namespace {

// Linear filtering, mirrored along the row (the angle wraps round without a seam) and with
// a transparent border across it (beyond the picture's first and last row).
constexpr std::size_t kMirrorAcrossBorderDownSampler = 4;

}  // namespace

PolarFilter::Layout PolarFilter::layout(int width, int height, double centerWidth, double zoom,
                                        double rotation, double swirl) {
  constexpr double kPi = std::numbers::pi;
  const double radius = zoom / 100.0 * (width + height) / kPi + centerWidth;
  const double ring = radius - centerWidth;  // the width of the picture's band
  // Turns of the rotation are whole turns of the angle.
  double turned = std::fmod(rotation, 360.0);
  if (turned < 0.0) turned += 360.0;
  Layout result;
  result.side = static_cast<int>(std::min(std::ceil(2.0 * radius),
                                          static_cast<double>(Media::kMaxTextureSide)));
  PolarConstants& c = result.constants;
  c.rsize = static_cast<float>(radius);
  c.offset = static_cast<float>(centerWidth);
  c.pix = static_cast<float>(turned * 2.0 * kPi / 360.0 + 3.5 * kPi);
  const double pia = ring > 0.0 ? swirl * 2.0 * kPi / ring : 0.0;
  c.pia = static_cast<float>(pia);
  c.pio = static_cast<float>(std::min(std::fabs(pia * width * 2.0 * std::numbers::sqrt2 /
                                                (2.0 * kPi)),
                                      static_cast<double>(width)));
  c.kx = static_cast<float>(width / (2.0 * kPi));
  c.ky = static_cast<float>(radius > 0.0 ? (height + centerWidth) / radius : 0.0);
  return result;
}

uint64_t PolarFilter::meanReads(const Layout& disc) {
  const PolarConstants& c = disc.constants;
  const auto arc = [&](double distance) {
    return static_cast<double>(c.kx) / std::max(distance, 1.0) * std::numbers::sqrt2 + c.pio;
  };
  double reads = 0.0, pixels = 0.0;
  for (int ring = 0; ring < std::max(disc.side / 2, 1); ++ring) {
    const double distance = ring + 0.5;
    reads += distance * static_cast<double>(areaSampleReads(arc(distance), 1.0));
    pixels += distance;
  }
  return static_cast<uint64_t>(std::ceil(reads / pixels));
}

OwnedImage PolarFilter::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image || image->empty()) return image;
  const auto width = static_cast<int>(image->width());
  const auto height = static_cast<int>(image->height());
  const double centre = centerWidth.getValue(context);
  Layout disc = layout(width, height, centre, zoom.getValue(context), rotation.getValue(context),
                       swirl.getValue(context));
  // A disc past the bound of a grown picture (at its largest 14000 pixels a side for a 720p
  // picture, 1.6 GB) is laid out on the input drawn smaller by one share, the centre's width
  // with it, and the output shows it as large: every length of the disc scales with them.
  // The disc's side as asked, before the bound of a texture's side: a tall, narrow picture's
  // disc (16 x 12 000 makes one 65 000 pixels across) was shrunk by its clamped side alone,
  // and made a picture of a gigabyte, whose making and clearing alone held the frame a second.
  std::unique_ptr<Media::ResourceBuffer> smaller;
  const double askedSide = std::ceil(2.0 * static_cast<double>(disc.constants.rsize));
  if (askedSide * askedSide > static_cast<double>(Media::kMostGrownPicturePixels)) {
    // One pixel to spare for the rounding of the smaller disc's side; a side of the picture
    // kept at one pixel may leave the disc a little larger, and a share smaller by that again.
    const double bound = std::sqrt(static_cast<double>(Media::kMostGrownPicturePixels)) - 1.0;
    double share = bound / askedSide;
    int smallerWidth = 1, smallerHeight = 1;
    for (int pass = 0; pass < 4; ++pass) {
      smallerWidth = std::max(1, static_cast<int>(std::floor(width * share)));
      smallerHeight = std::max(1, static_cast<int>(std::floor(height * share)));
      disc = layout(smallerWidth, smallerHeight, centre * share, zoom.getValue(context),
                    rotation.getValue(context), swirl.getValue(context));
      if (disc.side <= bound + 1.0) break;
      share *= bound / disc.side;
    }
    smaller = ResizeFilter::resampled(*image, smallerWidth, smallerHeight);
    const double drawn = static_cast<double>(disc.side) / askedSide;
    context.drawnSmaller(drawn, drawn);
  }
  Media::ResourceBuffer& input = smaller ? *smaller : *image;
  auto output = std::make_unique<Media::ResourceBuffer>(disc.side, disc.side);
  Shader::SamplerStateList& samplers = Resource::ResourceService::Get().samplerStates();
  CommonResource& shaders = resource();
  {
    const auto lock = shaders.lock();
    Media::PixelShader& shader = shaders.pixelShader(0);
    Media::ShaderBindings::setSampler(0, samplers.get(kMirrorAcrossBorderDownSampler));
    // Said outside a script's run too: the pass is then drawn in pieces that an edit can give
    // its frame up between (at its largest, one draw of the disc took seconds).
    const Media::DeviceWork::Samples cost(meanReads(disc));
    shader.drawInputWithConstants(*output, input, shaders.writeConstants(&disc.constants),
                                  nullptr);
    Media::ShaderBindings::setSampler(0, nullptr);
  }
  context.outputView.centerX = 0.0f;
  context.outputView.centerY = 0.0f;
  return adoptBuffer(std::move(output));
}

}  // namespace Effect
