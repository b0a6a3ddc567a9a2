// A costly pass is drawn in pieces (bands of rows, or tiles when one row costs more than a
// piece) so that its frame can be given up between two: the pieces together give the pixels
// of the pass drawn whole, for filters whose reads a pixel grows with their values, and the
// pieces cover every pixel once whatever the target's shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "builtin/filter/bloom_filter.h"
#include "builtin/filter/blur_direction_filter.h"
#include "builtin/filter/blur_filter.h"
#include "builtin/filter/bokashi_filter.h"
#include "builtin/filter/bokeh_filter.h"
#include "builtin/filter/flash_filter.h"
#include "builtin/filter/glow_filter.h"
#include "builtin/filter/polar_filter.h"
#include "effect/effect_service.h"
#include "filter_run_support.h"
#include "gpu/device_work.h"
#include "system/object_run_budget.h"

namespace {

using Media::DeviceWork;
using TestSupport::CpuImage;
using TestSupport::Rgba;

// Stripes and a bright square with soft alpha: every sample of a blur reads something else.
CpuImage picturePiecedPass() {
  return TestSupport::pictureOf(40, 30, [](int x, int y) -> Rgba {
    if (x >= 15 && x < 25 && y >= 10 && y < 20) return {1.0f, 0.9f, 0.8f, 1.0f};
    const float v = static_cast<float>((x * 7 + y * 3) % 11) / 10.0f;
    return {v, 0.5f * v, 1.0f - v, 0.25f + 0.5f * v};
  });
}

// A filter with its values set, by what the case is.
struct MadeFilter {
  const char* what;
  std::function<std::unique_ptr<Effect::EffectBase>()> make;
};

class PiecedPassTest : public TestSupport::FilterWorldTest {
 protected:
  // The filter's output with pieces of `pieceReads` reads.
  static CpuImage drawnWith(uint64_t pieceReads, Effect::EffectBase& filter, const CpuImage& source) {
    const DeviceWork::PieceReads pieces(pieceReads);
    return TestSupport::filtered(filter, source);
  }
};

TEST_F(PiecedPassTest, APassDrawnInPiecesGivesThePixelsOfThePassDrawnWhole) {
  // The flash draws with the registered radial blur, the glow with the registered blur.
  Effect::EffectService::instance()->registerEffect<Effect::BlurFilter>();
  Effect::EffectService::instance()->registerEffect<Effect::BokashiFilter>();
  const CpuImage source = picturePiecedPass();
  const MadeFilter cases[] = {
      {"radial blur centred far off, grown",
       [] {
         auto f = std::make_unique<Effect::BlurFilter>();
         f->range.setValue(80, 0);
         f->x.setValue(-200, 0);
         f->y.setValue(-150, 0);
         return f;
       }},
      {"flash off centre",
       [] {
         auto f = std::make_unique<Effect::FlashFilter>();
         f->x.setValue(-50, 0);
         f->y.setValue(-30, 0);
         return f;
       }},
      {"directional blur at its largest range",
       [] {
         auto f = std::make_unique<Effect::BlurDirectionFilter>();
         f->range.setValue(200, 0);
         f->angle.setValue(30, 0);
         return f;
       }},
      {"glow spread wide",
       [] {
         auto f = std::make_unique<Effect::GlowFilter>();
         f->spread.setValue(60, 0);
         f->threshold.setValue(20, 0);
         return f;
       }},
      {"lens blur",
       [] {
         auto f = std::make_unique<Effect::BokehFilter>();
         f->range.setValue(12, 0);
         return f;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto whole = c.make();
    auto pieced = c.make();
    const CpuImage expected = drawnWith(UINT64_MAX, *whole, source);
    // A few hundred reads: every costly pass is cut into many tiles a few pixels wide.
    const CpuImage got = drawnWith(300, *pieced, source);
    ASSERT_EQ(got.width, expected.width);
    ASSERT_EQ(got.height, expected.height);
    EXPECT_TRUE(TestSupport::imagesNear(got, expected, 1.0f / 512.0f));
  }
}

// The glow (bloom) blurs its bright parts four times with the walked (compute) passes of the
// registered blur, each over a picture grown by its radius: outside a script's run they are
// dispatched in slices of lines too, and the slices give exactly the pixels of the pass
// dispatched whole, grown or kept at its size. The picture's sides (100 to 334 lines as they
// grow) make up to six groups of 64 lines a pass, a slice each with pieces of a few hundred
// reads.
TEST_F(PiecedPassTest, TheBloomsBlursInSlicesGiveExactlyThePixelsOfTheBlursDispatchedWhole) {
  Effect::EffectService::instance()->registerEffect<Effect::BokashiFilter>();
  const CpuImage source = TestSupport::pictureOf(150, 100, [](int x, int y) -> Rgba {
    if (x >= 60 && x < 90 && y >= 40 && y < 60) return {1.0f, 0.9f, 0.8f, 1.0f};
    const float v = static_cast<float>((x * 7 + y * 3) % 11) / 10.0f;
    return {v, 0.5f * v, 1.0f - v, 0.25f + 0.5f * v};
  });
  const struct {
    const char* what;
    double spread, speed;
    bool fixed;
  } cases[] = {
      {"wide spread, each layer wider", 70, 60, false},
      {"wide spread, each layer half the one before", 70, 0, false},
      {"size fixed", 70, 60, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto make = [&] {
      auto f = std::make_unique<Effect::BloomFilter>();
      f->spread.setValue(c.spread, 0);
      f->spreadSpeed.setValue(c.speed, 0);
      f->threshold.setValue(30, 0);
      f->fixedSize.value = c.fixed;
      return f;
    };
    auto whole = make();
    auto pieced = make();
    const CpuImage expected = drawnWith(UINT64_MAX, *whole, source);
    const CpuImage got = drawnWith(300, *pieced, source);
    ASSERT_EQ(got.width, expected.width);
    ASSERT_EQ(got.height, expected.height);
    EXPECT_EQ(got.width, c.fixed ? 150 : 150 + 2 * 70);
    EXPECT_TRUE(got.pixels == expected.pixels) << "the slices' pixels differ from the whole pass's";
  }
}

// A costly pass whose frame was given up before it began stops before its first piece: its
// picture is left as it was made, transparent. The polar disc at its largest declared its
// reads only inside a script's run and was one draw of seconds that nothing stopped.
TEST_F(PiecedPassTest, APassWhoseFrameIsGivenUpStopsBeforeItsFirstPiece) {
  const CpuImage source = picturePiecedPass();
  const MadeFilter cases[] = {
      {"polar disc at its largest zoom",
       [] {
         auto f = std::make_unique<Effect::PolarFilter>();
         f->zoom.setValue(800, 0);
         f->centerWidth.setValue(40, 0);
         f->swirl.setValue(8, 0);
         return f;
       }},
      {"directional blur at a long range",
       [] {
         auto f = std::make_unique<Effect::BlurDirectionFilter>();
         f->range.setValue(200, 0);
         return f;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    System::ObjectRunBudget::Cancel cancel;
    cancel.raise();
    const System::ObjectRunBudget::Cancellable givenUp(&cancel);
    auto filter = c.make();
    // Pieces of half a million reads: a pass of one read a pixel over the test's pictures fits
    // in one, a pass that reads many does not.
    const CpuImage got = drawnWith(uint64_t{1} << 19, *filter, source);
    ASSERT_GT(got.width, 0);
    float mostAlpha = 0.0f;
    for (const Rgba& pixel : got.pixels) mostAlpha = std::max(mostAlpha, pixel[3]);
    EXPECT_EQ(mostAlpha, 0.0f) << "the pass was drawn after its frame was given up";
  }
}

// The tile of a piece for targets of many shapes and costs: whole when the pass fits, bands
// of whole rows in multiples of 8 while 8 rows fit, else tiles 8 rows high in multiples of 8
// columns; never empty, never larger than the target, and never past the piece's reads but
// for one square of 8 x 8 that alone costs more. Bands and tiles a few rows high that began
// anywhere split the squares a software rasteriser shades whole, and a far radial blur in
// bands of 3 rows took twice its time.
TEST(PieceTile, PiecesCoverTheTargetInWholeSquaresWithinTheirReads) {
  const struct {
    uint64_t width, height, perPixel, piece;
    DeviceWork::Tile tile;
  } cases[] = {
      {1280, 720, 1, 1 << 23, {1280, 720}},       // a plain pass: whole
      {1280, 720, 100, 1 << 23, {1280, 64}},      // bands of rows, 65 rows' reads
      {3200, 1801, 734, 1 << 23, {1424, 8}},      // a far radial blur: 3 rows' reads
      {11840, 10160, 1468, 1 << 23, {712, 8}},    // a far radial blur's grown picture
      {100, 3, 1000, 1 << 23, {100, 3}},          // fits
      {5, 5, 1u << 30, 1 << 23, {5, 5}},          // one square costs more than a piece
      {300, 100, 1u << 30, 1 << 23, {8, 8}},
      {4000, 2, 10, 1000, {48, 2}},               // tiles no higher than the target
  };
  for (const auto& c : cases) {
    const DeviceWork::Tile tile = DeviceWork::pieceTile(c.width, c.height, c.perPixel, c.piece);
    EXPECT_EQ(tile.width, c.tile.width) << c.width << " x " << c.height << " at " << c.perPixel;
    EXPECT_EQ(tile.height, c.tile.height) << c.width << " x " << c.height << " at " << c.perPixel;
  }
}

// The pieces of a costly pass for targets of many shapes and costs, their reads changing
// from one to the next as the device's pace does: together they cover every pixel once.
// Outside a script's run each piece lies across the whole target alike, so that it keeps
// every thread of a software rasteriser at work and costs what the pass costs on average: a
// tile at one side of the target (a lens blur at its largest took 1.2 to 1.4 times its time,
// a border's pieces far from its picture cost a hundredth of their reads and grew until one
// held the device a second). In a script's run a piece is one tooth.
TEST(PieceComb, PiecesCoverEveryPixelOnceAndOutsideARunLieAcrossTheWholeTarget) {
  const struct {
    const char* what;
    uint64_t width, height, perPixel, reads;
    bool spread;
  } cases[] = {
      {"a lens blur at its largest", 640, 360, 11858, 72855552, true},
      {"a border at its largest, grown", 2280, 1720, 40401, uint64_t{1} << 23, true},
      {"a far radial blur's grown picture", 3200, 1801, 734, uint64_t{1} << 23, true},
      {"bands of rows", 1280, 720, 100, uint64_t{1} << 23, true},
      {"a plain pass", 1280, 720, 1, uint64_t{1} << 23, true},
      {"a tall, narrow picture", 16, 12000, 1000, uint64_t{1} << 23, true},
      {"a lens blur at its largest on a tall, narrow picture", 16, 12000, 11858, uint64_t{1} << 23,
       true},
      {"a wide, low picture", 12000, 16, 1000, uint64_t{1} << 23, true},
      {"in a script's run", 3200, 1801, 734, DeviceWork::kPiecePixels, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> drawn(c.width * c.height, 0);
    DeviceWork::PieceComb comb(c.width, c.height, c.perPixel, c.spread);
    int piece = 0, tiles = 0, oneSided = 0;
    for (; comb.next(c.reads * (1 + piece % 3)); ++piece) {
      ASSERT_LT(piece, 1'000'000) << "the pieces never end";
      uint64_t teeth = 0, pixels = 0;
      // The piece's pixels in the left half of the target, and where its teeth begin.
      uint64_t left = 0;
      std::set<uint64_t> across;
      bool wholeRows = false;
      comb.teeth([&](const DeviceWork::Rect& tooth) {
        ++teeth;
        across.insert(tooth.x);
        wholeRows = wholeRows || tooth.width == c.width;
        ASSERT_GT(tooth.width, 0u);
        ASSERT_GT(tooth.height, 0u);
        ASSERT_LE(tooth.x + tooth.width, c.width);
        ASSERT_LE(tooth.y + tooth.height, c.height);
        for (uint64_t y = tooth.y; y < tooth.y + tooth.height; ++y)
          for (uint64_t x = tooth.x; x < tooth.x + tooth.width; ++x) {
            ++drawn[y * c.width + x];
            left += 2 * x < c.width;
          }
        pixels += tooth.width * tooth.height;
      });
      ASSERT_EQ(comb.pixels(), pixels);
      if (!c.spread) {
        EXPECT_EQ(teeth, 1u);
        continue;
      }
      EXPECT_LE(teeth, DeviceWork::kMostTeeth);
      // No more than the most reads of a piece in its band of rows (its shape is set as the
      // band begins), a third more for teeth rounded to the nearest multiple of 8 columns, or
      // than kLeastTeeth squares of 8 x 8 when one square in each part of the target costs more.
      EXPECT_LE(pixels, std::max(4 * c.reads / c.perPixel, DeviceWork::kLeastTeeth * 64))
          << "piece " << piece << " of " << teeth << " teeth";
      if (c.width >= 4 * DeviceWork::kCombRows && !wholeRows) {
        ++tiles;
        oneSided += left == 0 || left == pixels;
      }
    }
    // A piece of one column of teeth lies on one side: only at the target's right end, where
    // the last column of teeth may be cut off.
    EXPECT_LE(20 * oneSided, tiles) << oneSided << " of " << tiles << " pieces lie on one side";
    EXPECT_GT(piece, 0);
    EXPECT_TRUE(std::all_of(drawn.begin(), drawn.end(), [](uint8_t n) { return n == 1; }))
        << "a pixel was drawn twice or never";
  }
}

// The pieces of a pass outside a script's run are sized by what the ones before cost the
// device: pieces it does at once (nothing queued) grow, at most fourfold from one to the
// next and never below the first; under a PieceReads scope each keeps its reads.
TEST(LoosePieces, PiecesTheDeviceDoesAtOnceGrowFourfoldAtMostUnlessTheirReadsAreSet) {
  const auto goOn = [] { return false; };
  {
    DeviceWork::LoosePieces pieces(goOn);
    const uint64_t first = pieces.reads();
    EXPECT_EQ(first, DeviceWork::kLoosePieceReads);
    uint64_t before = first;
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(pieces.handOver(pieces.reads()));
      EXPECT_GE(pieces.reads(), first);
      EXPECT_LE(pieces.reads(), 4 * before);
      before = pieces.reads();
    }
    EXPECT_GT(pieces.reads(), first) << "pieces done at once did not grow";
  }
  {
    const DeviceWork::PieceReads set(300);
    DeviceWork::LoosePieces pieces(goOn);
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(pieces.handOver(pieces.reads()));
      EXPECT_EQ(pieces.reads(), 300u);
    }
  }
}

}  // namespace
