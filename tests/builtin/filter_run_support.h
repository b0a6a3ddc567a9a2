#pragma once
// Running one image filter on a small picture in a render world: the world a filter test
// draws in, the filter's output read back, and whether a filter handed its input back
// untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "effect/effect_base.h"
#include "effect/effect_context.h"
#include "gpu/device_work.h"
#include "gpu/shader_run_support.h"
#include "render/render_test_support.h"

namespace TestSupport {

// A test whose filters draw on the world's device with its shared drawing resources.
class FilterWorldTest : public ::testing::Test {
 protected:
  void SetUp() override { world_.emplace(); }
  void TearDown() override { world_.reset(); }

  std::optional<RenderWorld> world_;
};

// The filter's output for the picture, read back; an empty picture (and a test failure)
// when the filter gave no image.
inline CpuImage filtered(Effect::EffectBase& filter, const CpuImage& picture,
                         Effect::EffectContext& context) {
  Effect::OwnedImage image = filter.filterVideo(context, upload(picture));
  EXPECT_TRUE(image) << "no image from " << filter.name;
  return image ? download(*image) : CpuImage();
}

inline CpuImage filtered(Effect::EffectBase& filter, const CpuImage& picture) {
  Effect::EffectContext context;
  return filtered(filter, picture, context);
}

// Whether the filter returned the very image it was given.
inline bool handsBack(Effect::EffectBase& filter, const CpuImage& picture) {
  Effect::EffectContext context;
  Effect::OwnedImage image = upload(picture);
  const Media::ResourceBuffer* before = image.get();
  image = filter.filterVideo(context, std::move(image));
  return image.get() == before;
}

// A run's meter that admits `admitted` pieces and refuses the rest, keeping what it was asked.
class CountingMeter final : public Media::DeviceWork::Meter {
 public:
  explicit CountingMeter(std::size_t admitted = SIZE_MAX) : admitted_(admitted) {}
  bool admit(const Media::DeviceWork::Piece& piece) override {
    pieces.push_back(piece);
    return pieces.size() <= admitted_;
  }
  std::vector<Media::DeviceWork::Piece> pieces;

 private:
  std::size_t admitted_;
};

// The texture reads that a script's run counts for the last full-picture quad the filter
// draws on `picture` (its pieces of two primitives; one when it is not drawn in bands),
// and the output's pixels; 0 reads when it drew none.
struct QuadReads {
  uint64_t reads = 0;
  uint64_t pixels = 0;
};
inline QuadReads lastQuadReads(Effect::EffectBase& filter, const CpuImage& picture,
                               Effect::EffectContext& context) {
  CountingMeter meter;
  Effect::OwnedImage input = upload(picture);
  Effect::OwnedImage image;
  {
    const Media::DeviceWork::Scope scope(&meter);
    image = filter.filterVideo(context, std::move(input));
  }
  QuadReads result;
  for (auto piece = meter.pieces.rbegin(); piece != meter.pieces.rend(); ++piece)
    if (piece->primitives == 2) {
      result.reads = piece->pixels;
      break;
    }
  if (image) result.pixels = uint64_t{image->width()} * image->height();
  return result;
}

// The same as members of the fixture.
class FilterRunTest : public FilterWorldTest {
 protected:
  static CpuImage runOn(Effect::EffectBase& filter, const CpuImage& source,
                        Effect::EffectContext& context) {
    return filtered(filter, source, context);
  }
  static CpuImage runOn(Effect::EffectBase& filter, const CpuImage& source) {
    return filtered(filter, source);
  }
  static bool returnsItsInput(Effect::EffectBase& filter, const CpuImage& source) {
    return handsBack(filter, source);
  }
};

}  // namespace TestSupport
