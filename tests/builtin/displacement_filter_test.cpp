// "ディスプレイスメントマップ" on small pictures with maps made here (handed over as the
// chosen file's image) or drawn from a figure: no displacement from a neutral map, moving by
// the map's red and green, scaling about the map's centre, turning, the map's rotation, size
// and place, the stretched map, the sizes and methods that pass the picture or give none,
// and the items each method shows.
#include "builtin/filter/displacement_filter.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "builtin/filter/bokashi_filter.h"
#include "edit/edit_service.h"
#include "edit/update_section.h"
#include "effect/render_access.h"
#include "effect/effect_event_param.h"
#include "effect/effect_service.h"
#include "filter_run_support.h"
#include "gpu/texture_bound.h"
#include "gpu/resource/effect_drawing_resources.h"

namespace {

using Effect::DisplacementFilter;
using TestSupport::CpuImage;
using TestSupport::Rgba;

constexpr int kDisplacementFilterSquare = 2;  // the figure "四角形": the whole mask image is white

// The drawing layer's figures, and as the chosen file's image the map the test set; no other
// mask image is ever asked for.
class TestMaps : public Resource::EffectDrawingResources {
 public:
  void preloadImage(const std::string& path) override { preloaded = path; }
  void preloadSceneFrame(int32_t, double) override {}
  Effect::OwnedImage fileImage(const std::string&) override {
    return map ? TestSupport::upload(*map) : Effect::OwnedImage();
  }
  Effect::OwnedImage sceneFrameImage(int32_t, double) override { return {}; }
  Effect::OwnedImage namedBuffer(Render::ResourceCache&, const std::string&) override { return {}; }

  std::optional<CpuImage> map;
  std::string preloaded;
};

CpuImage uniform(int width, int height, Rgba colour) {
  return TestSupport::pictureOf(width, height, [&](int, int) { return colour; });
}

class DisplacementFilterTest : public TestSupport::FilterRunTest {
 protected:
  void SetUp() override {
    FilterRunTest::SetUp();
    ASSERT_TRUE(Effect::EffectService::instance()->registerEffect<Effect::BokashiFilter>());
    Effect::setRenderAccess(&maps_);
  }
  void TearDown() override {
    Effect::setRenderAccess(nullptr);
    FilterRunTest::TearDown();
  }

  // A filter reading the test's map file, without blur.
  static std::unique_ptr<DisplacementFilter> withMap(const CpuImage& map, TestMaps& maps) {
    maps.map = map;
    auto filter = std::make_unique<DisplacementFilter>();
    filter->map.figure = -1;
    filter->map.path = "map.png";
    filter->blur.setValue(0, 0);
    return filter;
  }

  // Every pixel of `result` at least `margin` inside its edges against `expected`.
  static ::testing::AssertionResult inside(const CpuImage& result, int margin,
                                           const std::function<Rgba(int, int)>& expected) {
    return TestSupport::matchesEverywhere(result, [&](int x, int y) -> std::optional<Rgba> {
      if (x < margin || y < margin || x >= result.width - margin || y >= result.height - margin)
        return std::nullopt;
      return expected(x, y);
    });
  }

  TestMaps maps_;
};

// A picture whose every texel differs from its neighbours.
CpuImage pictureDisplacementFilter() { return TestSupport::randomPicture(20, 20, 17); }

TEST_F(DisplacementFilterTest, ANeutralMapMovesNothing) {
  const CpuImage source = pictureDisplacementFilter();
  auto filter = withMap(uniform(8, 8, {0.5f, 0.5f, 0.5f, 1}), maps_);
  filter->fitOriginalSize.value = true;
  filter->moveX.setValue(40, 0);
  filter->moveY.setValue(-25, 0);
  EXPECT_TRUE(TestSupport::imagesNear(runOn(*filter, source), source));
}

// A map's values lie between its transparent and its opaque white: a map lit past white or
// below black (a scene's frame of half floats) moves no farther than white or black, which
// is also as far as a run counts the pixels read.
TEST_F(DisplacementFilterTest, RedAndGreenMoveWhereThePixelsRead) {
  const struct {
    const char* what;
    Rgba colour;
    int across;  // the pixels read to the right of each pixel
  } cases[] = {
      {"red 1 and green 0.5: half a unit to the right, nothing down", {1, 0.5f, 0, 1}, 10},
      {"red 4, past white: as far as white", {4, 0.5f, 0, 1}, 10},
      {"red -3, below black: as far as black", {-3, 0.5f, 0, 1}, -10},
  };
  const CpuImage source = pictureDisplacementFilter();
  for (const auto& c : cases) {
    auto filter = withMap(uniform(8, 8, c.colour), maps_);
    filter->fitOriginalSize.value = true;
    filter->moveX.setValue(10, 0);
    filter->moveY.setValue(30, 0);
    // Within a pixel and a half of the edges the map's samples blend with its clear
    // outside; a picture read past its own edge is clear.
    EXPECT_TRUE(inside(runOn(*filter, source), 2,
                       [&](int x, int y) { return source.get(x + c.across, y); }))
        << c.what;
  }
}

TEST_F(DisplacementFilterTest, ScalingReadsTowardsOrAwayFromTheMapsCentre) {
  const CpuImage source = pictureDisplacementFilter();
  const struct {
    const char* what;
    double scale;
    float factor;  // source position = centre + factor x (position - centre)
  } cases[] = {{"100 % grows twofold", 100, 0.5f}, {"-100 % shrinks to a half", -100, 2.0f}};
  for (const auto& c : cases) {
    auto filter = withMap(uniform(8, 8, {1, 1, 0, 1}), maps_);
    filter->fitOriginalSize.value = true;
    filter->method.value = DisplacementFilter::kScale;
    filter->scale.setValue(c.scale, 0);
    EXPECT_TRUE(inside(runOn(*filter, source), 2, [&](int x, int y) {
      const float u = 10.0f + c.factor * (float(x) + 0.5f - 10.0f);
      const float v = 10.0f + c.factor * (float(y) + 0.5f - 10.0f);
      return TestSupport::sample(source, u / 20.0f, v / 20.0f, TestSupport::kLinearBorder);
    })) << c.what;
  }
}

TEST_F(DisplacementFilterTest, TurningByHalfARoundReadsThePictureTurned) {
  const CpuImage source = pictureDisplacementFilter();
  auto filter = withMap(uniform(8, 8, {1, 0, 0, 1}), maps_);
  filter->fitOriginalSize.value = true;
  filter->method.value = DisplacementFilter::kTurn;
  // Red 1 against half the alpha is half a unit: 50 turns by half a round.
  filter->turn.setValue(50, 0);
  // The turn's centre lies half a pixel up and left of the picture's.
  EXPECT_TRUE(inside(runOn(*filter, source), 2, [&](int x, int y) {
    return source.get(18 - x, 18 - y);
  }));
}

TEST_F(DisplacementFilterTest, TheMapIsPlacedSizedAndTurnedOverThePicture) {
  const CpuImage source = pictureDisplacementFilter();
  // Left half red (read to the right), right half without red (read to the left); fine
  // enough that the blend between the halves stays near the middle.
  const CpuImage halves = TestSupport::pictureOf(64, 64, [](int x, int) -> Rgba {
    return x < 32 ? Rgba{1, 0.5f, 0, 1} : Rgba{0, 0.5f, 0, 1};
  });
  auto filter = withMap(halves, maps_);
  filter->size.setValue(400, 0);  // far larger than the picture: it covers it whole
  filter->moveX.setValue(3, 0);
  filter->rotation.setValue(90, 0);
  const CpuImage turned = runOn(*filter, source);
  // Turned clockwise by a quarter, the map's left half lies over the picture's upper half.
  for (int x = 4; x < 14; ++x) {
    EXPECT_TRUE(TestSupport::nearHalf(turned.get(x, 4), source.get(x + 3, 4))) << x;
    EXPECT_TRUE(TestSupport::nearHalf(turned.get(x, 15), source.get(x - 3, 15))) << x;
  }
}

TEST_F(DisplacementFilterTest, AFigureMapActsOnlyWhereItLies) {
  const CpuImage source = pictureDisplacementFilter();
  DisplacementFilter filter;
  filter.map.figure = kDisplacementFilterSquare;
  filter.blur.setValue(0, 0);
  filter.size.setValue(8, 0);
  filter.x.setValue(-4, 0);  // the square covers columns 2 to 9, rows 6 to 13
  filter.moveY.setValue(4, 0);
  const CpuImage result = runOn(filter, source);
  EXPECT_TRUE(TestSupport::nearHalf(result.get(5, 9), source.get(5, 13))) << "inside";
  EXPECT_TRUE(TestSupport::nearHalf(result.get(15, 9), source.get(15, 9))) << "beside";
  EXPECT_TRUE(TestSupport::nearHalf(result.get(5, 17), source.get(5, 17))) << "below";
  // An aspect of 50 % halves the map's width: columns 4 to 7.
  filter.aspect.setValue(50, 0);
  const CpuImage narrow = runOn(filter, source);
  EXPECT_TRUE(TestSupport::nearHalf(narrow.get(5, 9), source.get(5, 13))) << "inside";
  EXPECT_TRUE(TestSupport::nearHalf(narrow.get(2, 9), source.get(2, 9))) << "cut off";
  filter.aspect.setValue(0, 0);
  // The default blur softens the figure's edge, which moves pixels just outside it too.
  filter.blur.setValue(5, 0);
  const CpuImage soft = runOn(filter, source);
  EXPECT_FALSE(TestSupport::nearHalf(soft.get(5, 15), source.get(5, 15)));
}

// A large figure map blurred wide is drawn on a picture within the bound of a grown picture
// (a 4K frame's pixels), the radius with it, and stretched over the same extent: a map of
// 4000 pixels blurred by 200 made 4400 a side beside the figure's 4000 (283 MB), refused by a
// bound of 256 MB; now it moves the picture as the sharp map's middle does.
TEST_F(DisplacementFilterTest, AWideBlurOfALargeMapIsDrawnWithinTheBoundOfAGrownPicture) {
  const CpuImage source = pictureDisplacementFilter();
  DisplacementFilter filter;
  filter.map.figure = kDisplacementFilterSquare;
  filter.size.setValue(4000, 0);
  filter.blur.setValue(200, 0);
  filter.moveY.setValue(4, 0);
  const Media::TextureBound bound(uint64_t{256} << 20);
  CpuImage result;
  ASSERT_NO_THROW(result = runOn(filter, source));
  EXPECT_TRUE(TestSupport::nearHalf(result.get(5, 5), source.get(5, 9)));
}

TEST_F(DisplacementFilterTest, PicturesPassWithoutAUsableMap) {
  const CpuImage source = pictureDisplacementFilter();
  const CpuImage grey = uniform(4, 4, {1, 1, 1, 1});
  const struct {
    const char* what;
    std::function<void(DisplacementFilter&)> set;
    bool passes;
  } cases[] = {
      {"size 0", [](DisplacementFilter& f) { f.size.setValue(0.4, 0); }, true},
      {"aspect 100 %", [](DisplacementFilter& f) { f.aspect.setValue(100, 0); }, true},
      {"aspect -100 %", [](DisplacementFilter& f) { f.aspect.setValue(-100, 0); }, true},
      {"aspect 100 % on a stretched map",
       [](DisplacementFilter& f) {
         f.aspect.setValue(100, 0);
         f.fitOriginalSize.value = true;
       },
       false},
      {"no map image", [this](DisplacementFilter&) { maps_.map.reset(); }, true},
  };
  for (const auto& c : cases) {
    auto filter = withMap(grey, maps_);
    filter->moveX.setValue(5, 0);
    c.set(*filter);
    EXPECT_EQ(returnsItsInput(*filter, source), c.passes) << c.what;
  }
  auto unknown = withMap(grey, maps_);
  unknown->method.value = 3;
  Effect::EffectContext context;
  EXPECT_FALSE(unknown->filterVideo(context, TestSupport::upload(source))) << "an unknown method";
}

TEST_F(DisplacementFilterTest, EachMethodShowsItsOwnAmounts) {
  DisplacementFilter filter;
  const struct {
    int method;
    bool move, scale, turn;
  } cases[] = {{DisplacementFilter::kMove, true, false, false},
               {DisplacementFilter::kScale, false, true, false},
               {DisplacementFilter::kTurn, false, false, true}};
  for (const auto& c : cases) {
    filter.method.value = c.method;
    filter.updateItemState();
    EXPECT_EQ(filter.moveX.visible, c.move);
    EXPECT_EQ(filter.moveY.visible, c.move);
    EXPECT_EQ(filter.scale.visible, c.scale);
    EXPECT_EQ(filter.scaleAspect.visible, c.scale);
    EXPECT_EQ(filter.turn.visible, c.turn);
  }
}

// A changed item may show other items: the setting window rebuilds and the windows beside
// it refresh; other events are not the filter's.
TEST_F(DisplacementFilterTest, AChangedItemRebuildsTheSettingWindows) {
  DisplacementFilter filter;
  Edit::UpdateSection scope = Edit::EditService::instance()->beginUpdate();
  Effect::EffectEventParam event;
  event.scope = &scope;
  event.kind = Effect::EffectEventParam::FileSet;
  EXPECT_FALSE(filter.editEvent(event));
  EXPECT_FALSE(scope.rebuildEffectSetting) << "not an item change";
  event.kind = Effect::EffectEventParam::ItemChanged;
  event.datum = static_cast<Effect::EffectItem*>(&filter.method);
  EXPECT_FALSE(filter.editEvent(event));
  EXPECT_TRUE(scope.rebuildEffectSetting);
  EXPECT_TRUE(scope.updateTimeSetting);
  EXPECT_TRUE(scope.updateColorSetting);
  EXPECT_TRUE(scope.updateTextSetting);
  scope.close();
}

TEST_F(DisplacementFilterTest, TheMapFileIsLoadedBeforeTheFrame) {
  auto filter = withMap(uniform(2, 2, {1, 1, 1, 1}), maps_);
  Effect::EffectContext context;
  filter->preInputVideo(context);
  EXPECT_EQ(maps_.preloaded, "map.png");
}

// In a script's run the pass counts what a pixel reads at most: the map's four bilinear
// samples, and the samples over the box that the map's values, a unit apart at most, move
// the pixel over: len for a move, len times the farthest corner from the map's centre (11
// pixels here) for a scale, the chord of len radians there for a turn.
TEST_F(DisplacementFilterTest, ARunCountsTheTexelsAPixelMayRead) {
  const struct {
    const char* what;
    int method;
    double amount, second;
    uint64_t reads;
  } cases[] = {
      {"no move: one sample", DisplacementFilter::kMove, 0, 0, 16 + 4},
      {"a move of 4 across: 3 x 1 samples", DisplacementFilter::kMove, 2, 0, 16 + 4 * 3},
      {"a move of 40 both ways: 16 x 16 samples", DisplacementFilter::kMove, 20, 20,
       16 + 4 * 16 * 16},
      {"a scale of 100 %: 7 x 7 samples", DisplacementFilter::kScale, 100, 0, 16 + 4 * 7 * 7},
      {"a turn of 0.4 pi: 12 x 12 samples", DisplacementFilter::kTurn, 10, 0, 16 + 4 * 12 * 12},
  };
  const CpuImage source = pictureDisplacementFilter();
  for (const auto& c : cases) {
    auto filter = withMap(uniform(8, 8, {1, 0.5f, 0, 1}), maps_);
    filter->fitOriginalSize.value = true;
    filter->method.value = c.method;
    filter->moveX.setValue(c.amount, 0);
    filter->moveY.setValue(c.second, 0);
    filter->scale.setValue(c.amount, 0);
    filter->turn.setValue(c.amount, 0);
    Effect::EffectContext context;
    const TestSupport::QuadReads counted = TestSupport::lastQuadReads(*filter, source, context);
    ASSERT_EQ(counted.pixels, 400u) << c.what;
    EXPECT_EQ(counted.reads, counted.pixels * c.reads) << c.what;
  }
}

}  // namespace
