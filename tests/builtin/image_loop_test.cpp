// "画像ループ": the picture repeated in one image, scrolled with wrap-around (against the
// wrapping sampler computed here, and cut at a texture's side); and repeated as individual
// objects, each run through the rest of the chain with its own index and position and
// drawn where the repeated image would be.
#include "builtin/filter/image_loop.h"

#include <gtest/gtest.h>

#include <optional>

#include "pieces_test_support.h"
#include "system/object_run_budget.h"

namespace {

using TestSupport::CpuImage;
using TestSupport::PieceRecorder;
using TestSupport::Rgba;

struct Loop {
  int columns = 1, rows = 1;
  double ox = 0, oy = 0;
  bool separate = false;
};

std::shared_ptr<Effect::ImageLoop> makeLoop(const Loop& l) {
  auto loop = std::make_shared<Effect::ImageLoop>();
  loop->columns.setValue(l.columns, 0);
  loop->rows.setValue(l.rows, 0);
  loop->offsetX.setValue(l.ox, 0);
  loop->offsetY.setValue(l.oy, 0);
  loop->separateObjects.value = l.separate;
  return loop;
}

class ImageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { world_.emplace(); }
  void TearDown() override { world_.reset(); }

  static Effect::OwnedImage run(const CpuImage& source, const Loop& l) {
    Effect::EffectContext context;
    return makeLoop(l)->filterVideo(context, TestSupport::upload(source));
  }

  std::optional<TestSupport::RenderWorld> world_;
};

TEST_F(ImageLoopTest, OneImageRepeatsThePictureScrolled) {
  const CpuImage source = TestSupport::noisePicture(6, 4, 21);
  const Loop cases[] = {
      {1, 1, 0.5, 0},     // rolled by half its width, whole pixels
      {3, 2, 0, 0},       // three times as wide, twice as high
      {3, 2, 0.25, -0.5},
      {2, 1, 1.3, 0.1},   // past a whole turn, between pixels
  };
  for (const Loop& l : cases) {
    const Effect::OwnedImage image = run(source, l);
    ASSERT_TRUE(image);
    const CpuImage result = TestSupport::download(*image);
    ASSERT_EQ(result.width, 6 * l.columns);
    ASSERT_EQ(result.height, 4 * l.rows);
    EXPECT_TRUE(TestSupport::matchesEverywhere(result, [&](int x, int y) -> std::optional<Rgba> {
      const double u = l.ox + (x + 0.5) / 6.0, v = l.oy + (y + 0.5) / 4.0;
      return TestSupport::sample(source, float(u), float(v), TestSupport::kLinearWrap);
    })) << l.columns << " x " << l.rows << " by " << l.ox << ", " << l.oy;
  }
}

TEST_F(ImageLoopTest, HalfATurnRollsByHalfTheWidth) {
  const CpuImage source = TestSupport::noisePicture(6, 2, 4);
  const Effect::OwnedImage image = run(source, {1, 1, 0.5, 0});
  ASSERT_TRUE(image);
  const CpuImage result = TestSupport::download(*image);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_TRUE(TestSupport::nearHalf(result.get(x, y), source.get((x + 3) % 6, y), 2e-3f))
          << x << ", " << y;
}

// Repetitions beyond a texture's side are cut off there, at their own size.
TEST_F(ImageLoopTest, AGridWiderThanATextureIsCut) {
  const CpuImage source = TestSupport::pictureOf(
      6000, 1, [](int x, int) { return Rgba{float(x % 7) / 7, 0, 0, 1}; });
  const Effect::OwnedImage image = run(source, {3, 1, 0, 0});
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width(), 16384u);
  const CpuImage result = TestSupport::download(*image);
  for (const int x : {0, 5, 6000 + 3, 12000 + 4, 16383})
    EXPECT_TRUE(TestSupport::nearHalf(result.get(x, 0), source.get(x % 6000, 0), 2e-3f)) << x;
}

// A grid past the bound of a grown picture (a hundred by a hundred repetitions made a picture
// of 16384 x 16384, 2 GiB) is drawn smaller by one share on both sides and shown as large as
// asked, each repetition where it lies.
TEST_F(ImageLoopTest, AGridPastTheBoundIsDrawnSmallerAndShownAsLarge) {
  const Rgba red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  const CpuImage source = TestSupport::pictureOf(
      200, 100, [&](int x, int) { return x < 100 ? red : blue; });
  Effect::EffectContext context;
  const Effect::OwnedImage image =
      makeLoop({100, 100, 0, 0})->filterVideo(context, TestSupport::upload(source));
  ASSERT_TRUE(image);
  // Cut at a texture's side across, as large as asked down.
  const double askedWidth = 16384, askedHeight = 10000;
  const double pixels = static_cast<double>(image->width()) * image->height();
  EXPECT_LE(pixels, 4096.0 * 2048.0);
  EXPECT_GT(pixels, 0.99 * 4096 * 2048) << "drawn smaller than the bound asks";
  EXPECT_NEAR(image->width() * context.outputView.scaleX, askedWidth, context.outputView.scaleX);
  EXPECT_NEAR(image->height() * context.outputView.scaleY, askedHeight, context.outputView.scaleY);
  const CpuImage result = TestSupport::download(*image);
  for (const int tile : {0, 7, 50, 80}) {
    const auto at = [&](double x) {
      return result.get(static_cast<int>(x / askedWidth * result.width), result.height / 2);
    };
    EXPECT_TRUE(TestSupport::nearHalf(at(tile * 200 + 50), red, 2e-3f)) << tile;
    EXPECT_TRUE(TestSupport::nearHalf(at(tile * 200 + 150), blue, 2e-3f)) << tile;
  }
}

class ImageLoopRenderTest : public TestSupport::PiecesRenderTest {};

// Its repetitions as individual objects stop between two once the frame is given up (an edit,
// another frame): ten thousand of them held an edit seconds.
TEST_F(ImageLoopRenderTest, IndividualObjectsStopOnceTheFrameIsGivenUp) {
  // Gives the frame up as its second repetition passes.
  class GivingUp : public PieceRecorder {
   public:
    Effect::OwnedImage filterVideo(Effect::EffectContext& context,
                                   Effect::OwnedImage image) override {
      image = PieceRecorder::filterVideo(context, std::move(image));
      if (pieces.size() == 2) cancel.raise();
      return image;
    }
    System::ObjectRunBudget::Cancel cancel;
  };
  auto recorder = std::make_shared<GivingUp>();
  auto loop = makeLoop({3, 3, 0, 0, true});
  const auto object = place(TestSupport::noisePicture(4, 2, 1), {loop, recorder});
  Media::RenderBuffer target(64, 48);
  Effect::EffectContext context = chainContext(object, target);
  {
    const System::ObjectRunBudget::Cancellable section(&recorder->cancel);
    EXPECT_FALSE(
        loop->filterVideo(context, TestSupport::upload(TestSupport::noisePicture(4, 2, 1))));
  }
  // The chain draws nothing more once the frame is given up; the loop itself went on through
  // every repetition, copying the picture for each: its numbering shows how far it went.
  EXPECT_EQ(recorder->pieces.size(), 2u);
  EXPECT_EQ(context.partIndex, 2) << "repetitions gone through after the frame was given up";
}

// Three individual objects side by side: indices 0 to 2 of 3, moved by -w, 0 and +w, each
// the scrolled picture; on the frame they show the same as the one repeated image.
TEST_F(ImageLoopRenderTest, IndividualObjectsAreDrawnWhereTheRepetitionsLie) {
  const CpuImage picture = TestSupport::noisePicture(6, 4, 9);
  auto recorder = std::make_shared<PieceRecorder>();
  const auto object = place(picture, {makeLoop({3, 1, 0.5, 0, false})});
  const CpuImage asOneImage = frame();

  object->effects.back() = makeLoop({3, 1, 0.5, 0, true});
  object->effects.push_back(recorder);
  const CpuImage asObjects = frame();

  ASSERT_EQ(recorder->pieces.size(), 3u);
  for (int j = 0; j < 3; ++j) {
    const PieceRecorder::Piece& piece = recorder->pieces[static_cast<std::size_t>(j)];
    EXPECT_EQ(piece.index, j);
    EXPECT_EQ(piece.count, 3);
    EXPECT_FLOAT_EQ(piece.x, float((j - 1) * 6));
    EXPECT_FLOAT_EQ(piece.y, 0.0f);
    EXPECT_EQ(piece.width, 6);
    EXPECT_EQ(piece.height, 4);
  }
  EXPECT_GT(TestSupport::coverage(asOneImage), 5.0f) << "the repeated picture is on the frame";
  EXPECT_TRUE(TestSupport::imagesNear(asObjects, asOneImage));
}

// An object that is already piece k of c gives its repetitions the indices n k to n k + n - 1
// of n c; the context it came with ends marked as drawn in pieces, with the last index, and
// learns that a later filter made a piece a frame image.
TEST_F(ImageLoopRenderTest, PiecesNumberOnFromTheObjectsIndex) {
  auto recorder = std::make_shared<PieceRecorder>();
  recorder->markFrameImage = true;
  auto loop = makeLoop({3, 1, 0, 0, true});
  const auto object = place(TestSupport::noisePicture(4, 2, 1), {loop, recorder});
  auto output = std::make_shared<TestSupport::AnchorRecordingOutput>();
  object->effects[1] = output;
  Media::RenderBuffer target(64, 48);
  Effect::EffectContext context = chainContext(object, target);
  context.partIndex = 2;
  context.partCount = 5;

  EXPECT_FALSE(loop->filterVideo(context, TestSupport::upload(TestSupport::noisePicture(4, 2, 1))));
  ASSERT_EQ(recorder->pieces.size(), 3u);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(recorder->pieces[static_cast<std::size_t>(j)].index, 6 + j);
    EXPECT_EQ(recorder->pieces[static_cast<std::size_t>(j)].count, 15);
  }
  EXPECT_EQ(context.partIndex, 9);
  EXPECT_EQ(context.partCount, 15);
  EXPECT_TRUE(context.individualParts);
  EXPECT_TRUE(context.frameImage);
  // The object's handles, once, for the whole of what was drawn, as a point.
  ASSERT_EQ(output->requests.size(), 1u);
  EXPECT_EQ(output->requests[0].width, 12);
  EXPECT_EQ(output->requests[0].height, 2);
  EXPECT_TRUE(output->requests[0].individualParts);
}

}  // namespace
