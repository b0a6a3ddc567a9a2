#include "builtin/basic/basic_expand.h"

#include <algorithm>
#include <cmath>

#include "builtin/filter/grown_picture.h"
#include "builtin/filter/resize_filter.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/constant_buffer.h"

namespace Effect {

BasicExpand::BasicExpand()
    : EffectBase(kName, EffectType::Filter, MediaType::Video, TargetType::Video),
      top(items, "上", 0.0, 0.0, 4000.0, 1.0),
      bottom(items, "下", 0.0, 0.0, 4000.0, 1.0),
      left(items, "左", 0.0, 0.0, 4000.0, 1.0),
      right(items, "右", 0.0, 0.0, 4000.0, 1.0),
      fill(items, "塗りつぶし", false) {
  label = "基本効果";
}

std::shared_ptr<EffectBase> BasicExpand::create() const { return std::make_shared<BasicExpand>(); }

}  // namespace Effect

namespace Effect {

OwnedImage BasicExpand::filterVideo(EffectContext& context, OwnedImage image) {
  if (!image) return image;
  const auto side = [&](const EffectItemNumber& item) {
    return static_cast<int32_t>(std::lround(item.getValue(context)));
  };
  int32_t up = side(top), leftSide = side(left);
  const int32_t down = side(bottom), rightSide = side(right);
  if (up <= 0 && down <= 0 && leftSide <= 0 && rightSide <= 0) return image;

  // Past the bound of a grown picture (4000 pixels on each side of a 720p picture made one
  // of 81 MP, 650 MB, and held an edit seconds) the input is drawn smaller by one share on
  // both sides, its margins with it, and the output shows the whole as large as asked.
  const int32_t askedWidth = leftSide + static_cast<int32_t>(image->width()) + rightSide;
  const int32_t askedHeight = up + static_cast<int32_t>(image->height()) + down;
  const GrownSize drawn = boundedGrownSize(askedWidth, askedHeight);
  if (drawn.width != askedWidth || drawn.height != askedHeight) {
    const auto shrunk = [](int32_t side, double share, int32_t most) {
      return std::clamp(static_cast<int32_t>(std::lround(side * share)), 1, most);
    };
    const int32_t width = shrunk(static_cast<int32_t>(image->width()), drawn.shareX, drawn.width);
    const int32_t height =
        shrunk(static_cast<int32_t>(image->height()), drawn.shareY, drawn.height);
    leftSide = std::min(static_cast<int32_t>(std::lround(leftSide * drawn.shareX)),
                        drawn.width - width);
    up = std::min(static_cast<int32_t>(std::lround(up * drawn.shareY)), drawn.height - height);
    image = adoptBuffer(ResizeFilter::resampled(*image, width, height));
    showDrawnSmaller(context, drawn);
  }
  auto expanded = std::make_unique<Media::ResourceBuffer>(drawn.width, drawn.height);
  expanded->createRenderTargetView();
  // Each target pixel loads the source at itself plus the offset; outside the source it
  // reads transparent black, or the nearest edge pixel when filling.
  const int32_t offset[4] = {-leftSide, -up, 0, 0};
  Media::ConstantBufferCommon constants;
  Media::ConstantBufferCommon::create(constants, offset, sizeof(offset));
  Resource::PixelShaderList& shaders = Resource::ResourceService::Get().pixelShaders();
  shaders
      .entry(fill.value ? Resource::PixelShaderList::kCopyOffsetClamp
                        : Resource::PixelShaderList::kCopyOffset)
      .drawInputWithConstants(*expanded, *image, constants, nullptr);
  return adoptBuffer(std::move(expanded));
}

}  // namespace Effect
