// Filters after a picture drawn smaller than it stands for (a picture file read reduced, a
// picture grown past the bound): their distances are the picture's own pixels, so the frame
// shows what the whole picture gives, in fewer pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <set>

#include "builtin/filter/bokashi_filter.h"
#include "builtin/filter/border_filter.h"
#include "builtin/filter/clip_filter.h"
#include "builtin/filter/drop_shadow_filter.h"
#include "builtin/filter/line_clip_filter.h"
#include "builtin/filter/mask_filter.h"
#include "builtin/filter/raster_filter.h"
#include "builtin/filter/resize_filter.h"
#include "builtin/input/image_load.h"
#include "effect/media_access.h"
#include "effect/unread_file_notice.h"
#include "media/input/input_file.h"
#include "media/input/input_plugin.h"
#include "media/input/input_service_seams.h"
#include "render/render_test_support.h"
#include "tests/system/fake_ui_bridge.h"

namespace {

using TestSupport::DrawOutput;
using TestSupport::Rgba;

// A red square of 32 x 32 pixels: "whole" holds them all, "half" is read reduced to 16 x 16
// pixels that stand for the 32 x 32.
class SquareFile : public Plugin::InputFile {
 public:
  explicit SquareFile(bool reduced) : reduced_(reduced) {
    description_.kinds = Plugin::kKindVideo;
    description_.frameCount = 1;
    description_.rate = description_.scale = 1;
    description_.width = description_.height = 32;
    description_.pixelFormat = Plugin::PixelFormat::kRgba;
  }
  std::shared_ptr<Media::ImageBuffer> readVideo(int32_t) override {
    const uint32_t side = reduced_ ? 16 : 32;
    auto picture = Media::ImageBuffer::makeShared(Plugin::PixelFormat::kRgba, side, side);
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < side; ++x) {
        uint8_t* pixel = picture->row(y) + x * 4;
        pixel[0] = pixel[3] = 255;
        pixel[1] = pixel[2] = 0;
      }
    if (reduced_) picture->shownWidth = picture->shownHeight = 32;
    return picture;
  }

 private:
  bool reduced_;
};

class SquareReader : public Plugin::InputPlugin {
 public:
  SquareReader() : InputPlugin("square", {{"Square", "*.png"}}, "", Plugin::kReaderVideo) {}
  std::shared_ptr<Plugin::InputFile> openFile(const std::string& path) override {
    return std::make_shared<SquareFile>(path.find("half") != std::string::npos);
  }
};

// The box of the frame's pixels that hold a visible colour: left, top, right, bottom.
using Box = std::array<int, 4>;
Box visibleBox(const Media::ImageBuffer& frame) {
  Box box{int(frame.width), int(frame.height), -1, -1};
  for (uint32_t y = 0; y < frame.height; ++y)
    for (uint32_t x = 0; x < frame.width; ++x) {
      const Rgba pixel = TestSupport::halfPixel(frame, x, y);
      if (std::max({pixel[0], pixel[1], pixel[2], pixel[3]}) < 0.25f) continue;
      box = {std::min(box[0], int(x)), std::min(box[1], int(y)), std::max(box[2], int(x)),
             std::max(box[3], int(y))};
    }
  return box;
}

class ReducedPictureFilterTest : public ::testing::Test {
 protected:
  ReducedPictureFilterTest()
      : world_(Plugin::InputService::PluginList{std::make_shared<SquareReader>()}),
        source_(*Plugin::InputService::instance()) {
    Effect::setMediaAccess(&source_);
    world_.scene().width = 96;
    world_.scene().height = 96;
  }
  ~ReducedPictureFilterTest() override { Effect::setMediaAccess(nullptr); }
  // The frame rendered; null, with a failure that says why, when it failed.
  std::shared_ptr<Media::ImageBuffer> render(int frame) {
    const auto result = world_.render(frame);
    if (result.image) return result.image;
    try {
      if (result.failure) std::rethrow_exception(result.failure);
      ADD_FAILURE() << "no answer";
    } catch (const std::exception& failure) {
      ADD_FAILURE() << failure.what();
    }
    return nullptr;
  }

  TestSupport::FakeUiBridge bridge_;
  TestSupport::RenderWorld world_;
  Plugin::InputServiceMediaAccess source_;
};

// Each filter after the reduced square lands where it lands after the whole square: 32 x 32
// about the centre of a 96 x 96 frame, x and y 32..63 unfiltered.
TEST_F(ReducedPictureFilterTest, AFiltersDistancesAreThePicturesOwnPixels) {
  const struct {
    const char* what;
    std::function<std::shared_ptr<Effect::EffectBase>()> make;
    std::optional<Box> whole;  // where the filtered whole square lies, where it is exact
  } cases[] = {
      {"a drop shadow 8 down", [] {
         auto shadow = std::make_shared<Effect::DropShadowFilter>();
         shadow->x.setValue(0, 0);
         shadow->y.setValue(8, 0);
         shadow->spread.setValue(0, 0);
         shadow->density.setValue(100, 0);
         shadow->color.setRgb(0x00FF00);
         return shadow;
       }, Box{32, 32, 63, 71}},
      {"a clipping of 8 at the top and left", [] {
         auto clip = std::make_shared<Effect::ClipFilter>();
         clip->top.setValue(8, 0);
         clip->left.setValue(8, 0);
         return clip;
       }, Box{40, 40, 63, 63}},
      {"a border 4 wide", [] {
         auto border = std::make_shared<Effect::BorderFilter>();
         border->size.setValue(4, 0);
         border->blur.setValue(0, 0);
         return border;
       }, Box{29, 29, 66, 66}},  // its outermost pixel is faint
      {"a blur of 6", [] {
         auto blur = std::make_shared<Effect::BokashiFilter>();
         blur->range.setValue(6, 0);
         return blur;
       }, std::nullopt},
      {"a line clipping through a point 8 below the centre", [] {
         auto clip = std::make_shared<Effect::LineClipFilter>();
         clip->centerY.setValue(8, 0);
         clip->blur.setValue(0, 0);
         return clip;
       }, std::nullopt},
      {"a mask 16 wide 8 right of the centre", [] {
         auto mask = std::make_shared<Effect::MaskFilter>();
         mask->x.setValue(8, 0);
         mask->size.setValue(16, 0);
         return mask;
       }, std::nullopt},
      {"a raster 8 wide", [] {
         auto raster = std::make_shared<Effect::RasterFilter>();
         raster->amplitude.setValue(8, 0);
         raster->wavelength.setValue(64, 0);
         return raster;
       }, std::nullopt},
      {"a resize to 16 x 16 pixels", [] {
         auto resize = std::make_shared<Effect::ResizeFilter>();
         resize->x.setValue(16, 0);
         resize->y.setValue(16, 0);
         resize->pixelSize.value = true;
         return resize;
       }, Box{40, 40, 55, 55}},
  };
  int start = 0;
  Effect::UnreadFileNotice::projectOpened();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Box boxes[2];
    for (int reduced = 0; reduced < 2; ++reduced) {
      // Each picture in frames of its own, where it is drawn alone.
      auto image = std::make_shared<Effect::ImageLoad>();
      image->file.path = reduced ? "/media/half.png" : "/media/whole.png";
      auto object = world_.placeEffect(0, start, start + 10, image);
      // The object's output stands second; its filters follow.
      object->effects.push_back(std::make_shared<DrawOutput>());
      object->effects.push_back(c.make());
      const auto frame = render(start);
      ASSERT_TRUE(frame);
      boxes[reduced] = visibleBox(*frame);
      start += 20;
    }
    // Each filter changes the whole square; where its reach is its own (a blur's), only
    // that the reduced square gives the same.
    EXPECT_NE(boxes[0], (Box{32, 32, 63, 63})) << "the filter left the whole square as it was";
    if (c.whole) {
      for (int side = 0; side < 4; ++side) EXPECT_EQ(boxes[0][side], (*c.whole)[side]) << side;
    }
    for (int side = 0; side < 4; ++side)
      EXPECT_NEAR(boxes[1][side], boxes[0][side], 1) << "side " << side;
  }
}

// A 40 x 30 checkerboard of red and blue squares of 4 pixels, enlarged 100 times without
// interpolation: the 4000 x 3000 pixels asked are past the bound and drawn smaller, and the
// frame (the middle, where the edge of two squares runs down) still holds the two colours
// alone.
TEST_F(ReducedPictureFilterTest, ResizeWithoutInterpolationPastTheBoundKeepsHardEdges) {
  world_.scene().width = 64;
  world_.scene().height = 48;
  auto checker = std::make_shared<TestSupport::RgbaPictureInput>(
      40, 30, [](int x, int y) -> std::array<uint8_t, 4> {
        return (x / 4 + y / 4) % 2 ? std::array<uint8_t, 4>{0, 0, 255, 255}
                                   : std::array<uint8_t, 4>{255, 0, 0, 255};
      });
  auto resize = std::make_shared<Effect::ResizeFilter>();
  resize->zoom.setValue(10000, 0);
  resize->nearest.value = true;
  auto object = world_.placeEffect(0, 0, 10, checker);
  object->effects.push_back(std::make_shared<DrawOutput>());
  object->effects.push_back(resize);
  const auto frame = render(0);
  ASSERT_TRUE(frame);
  std::set<std::array<float, 4>> colours;
  for (uint32_t y = 0; y < frame->height; ++y)
    for (uint32_t x = 0; x < frame->width; ++x) colours.insert(TestSupport::halfPixel(*frame, x, y));
  EXPECT_EQ(colours.size(), 2u);
}

}  // namespace
