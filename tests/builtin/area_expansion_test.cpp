// "領域拡張" past the bound of a grown picture: margins that would make a picture of more than
// a 4K frame's pixels (4000 on each side of a 720p picture made one of 81 MP, 650 MB) draw the
// input and its margins smaller by one share, and the output shows the whole as large as
// asked, the picture where its margins put it.
#include "builtin/basic/basic_expand.h"

#include <gtest/gtest.h>

#include "filter_run_support.h"

namespace {

using TestSupport::CpuImage;
using TestSupport::Rgba;

class AreaExpansionTest : public TestSupport::FilterWorldTest {};

TEST_F(AreaExpansionTest, MarginsPastTheBoundAreDrawnSmallerAndShownAsLarge) {
  const Rgba red{1, 0, 0, 1}, blue{0, 0, 1, 1}, clear{0, 0, 0, 0};
  // Red on its left half, blue on its right.
  const CpuImage source = TestSupport::pictureOf(
      400, 200, [&](int x, int) { return x < 200 ? red : blue; });
  for (const bool fill : {false, true}) {
    SCOPED_TRACE(fill ? "filling" : "transparent");
    Effect::BasicExpand expand;
    expand.top.setValue(4000, 0);
    expand.bottom.setValue(4000, 0);
    expand.left.setValue(4000, 0);
    expand.fill.value = fill;
    Effect::EffectContext context;
    const Effect::OwnedImage image = expand.filterVideo(context, TestSupport::upload(source));
    ASSERT_TRUE(image);
    const double askedWidth = 4400, askedHeight = 8200;
    const double pixels = static_cast<double>(image->width()) * image->height();
    EXPECT_LE(pixels, 4096.0 * 2048.0);
    EXPECT_GT(pixels, 0.99 * 4096 * 2048) << "drawn smaller than the bound asks";
    EXPECT_NEAR(image->width() * context.outputView.scaleX, askedWidth, context.outputView.scaleX);
    EXPECT_NEAR(image->height() * context.outputView.scaleY, askedHeight,
                context.outputView.scaleY);
    // The picture lies where its margins put it, at the same share: its halves' middles, the
    // margin far from it, and the margin beside its blue edge.
    const CpuImage result = TestSupport::download(*image);
    const auto at = [&](double x, double y) {
      return result.get(static_cast<int>(x / askedWidth * result.width),
                        static_cast<int>(y / askedHeight * result.height));
    };
    EXPECT_TRUE(TestSupport::nearHalf(at(4100, 4100), red, 2e-3f));
    EXPECT_TRUE(TestSupport::nearHalf(at(4300, 4100), blue, 2e-3f));
    EXPECT_TRUE(TestSupport::nearHalf(at(100, 100), fill ? red : clear, 2e-3f));
    EXPECT_TRUE(TestSupport::nearHalf(at(4390, 8100), fill ? blue : clear, 2e-3f));
  }
}

// Within the bound the margins are drawn at their size.
TEST_F(AreaExpansionTest, MarginsWithinTheBoundKeepTheirSize) {
  Effect::BasicExpand expand;
  expand.left.setValue(4000, 0);
  expand.top.setValue(300, 0);
  Effect::EffectContext context;
  const Effect::OwnedImage image =
      expand.filterVideo(context, TestSupport::upload(TestSupport::noisePicture(400, 200, 3)));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 4400u);
  EXPECT_EQ(image->height(), 500u);
  EXPECT_EQ(context.outputView.scaleX, 1.0f);
}

}  // namespace
