// The drawing surface of windows and controls: nested draw scopes with their clips and
// origins, one frame bracket however many controls draw, and pixel-exact operations. Drawn
// into an image in main memory.
#include "gpu/draw2d/render_target.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "system/service_holder.h"

namespace {

using Media::RenderTarget;
using testing::HasSubstr;

class RenderTargetTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 100;

  RenderTargetTest()
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight)),
        drawTarget_(surface_),
        root_(&drawTarget_, kWidth, kHeight) {}
  ~RenderTargetTest() override { cairo_surface_destroy(surface_); }

  // The alpha of a pixel (0 to 255).
  int coverage(int x, int y) {
    cairo_surface_flush(surface_);
    const uint8_t* row = cairo_image_surface_get_data(surface_) +
                         static_cast<std::size_t>(y) * cairo_image_surface_get_stride(surface_);
    return row[x * 4 + 3];
  }
  // Red, green and blue of a pixel.
  std::array<int, 3> color(int x, int y) {
    cairo_surface_flush(surface_);
    const uint8_t* pixel = cairo_image_surface_get_data(surface_) +
                           static_cast<std::size_t>(y) * cairo_image_surface_get_stride(surface_) +
                           x * 4;
    return {pixel[2], pixel[1], pixel[0]};
  }

  System::ServiceHolder<Media::Direct2DService> service_;
  cairo_surface_t* surface_;
  Media::DrawTarget drawTarget_;
  RenderTarget root_;
  Media::SolidColorBrush white_{{1, 1, 1, 1}};
};

TEST_F(RenderTargetTest, NestedRelativeScopesMoveTheOriginAndRestoreIt) {
  RenderTarget control(root_);
  RenderTarget::DrawScope outer(control, 10, 10, 110, 60, false);
  EXPECT_EQ(control.originX, 10);
  EXPECT_EQ(control.clipWidth, 100);
  {
    RenderTarget::DrawScope inner(control, 5, 5, 25, 25, false);
    EXPECT_EQ(control.originX, 15);
    EXPECT_EQ(control.originY, 15);
    EXPECT_EQ(control.clipWidth, 20);
    // Drawing at (0, 0) of the inner scope lands at (15, 15); the clip stops at (35, 35).
    control.fillRectangle(0, 0, 100, 100, white_);
  }
  EXPECT_EQ(control.originX, 10);
  EXPECT_EQ(control.originY, 10);
  EXPECT_EQ(control.clipX, 10);
  EXPECT_EQ(control.clipHeight, 50);
  EXPECT_EQ(drawTarget_.clipPushCount(), 2u);
  EXPECT_EQ(coverage(15, 15), 255);
  EXPECT_EQ(coverage(34, 34), 255);
  EXPECT_EQ(coverage(35, 35), 0);
  EXPECT_EQ(coverage(14, 20), 0);
}

TEST_F(RenderTargetTest, AnAbsoluteScopeOnTheCurrentRectanglePushesNoClip) {
  {
    RenderTarget::DrawScope same(root_, 0, 0, kWidth, kHeight, true);
    EXPECT_EQ(drawTarget_.clipPushCount(), 0u);
    RenderTarget::DrawScope other(root_, 50, 20, 60, 30, true);
    EXPECT_EQ(drawTarget_.clipPushCount(), 1u);
    EXPECT_EQ(root_.originX, 50);
  }
  EXPECT_EQ(root_.originX, 0);
  EXPECT_EQ(root_.clipWidth, kWidth);
  // Both scopes closed: the frame ended once.
  EXPECT_EQ(drawTarget_.beginDrawCount(), 1u);
  EXPECT_EQ(drawTarget_.endDrawCount(), 1u);
}

TEST_F(RenderTargetTest, AFrameOfTenControlsIsOneBracket) {
  root_.beginDraw();
  for (int i = 0; i < 10; ++i) {
    RenderTarget control(root_);
    RenderTarget::DrawScope scope(control, i * 10, 0, i * 10 + 10, 10, false);
    control.fillRectangle(0, 0, 10, 10, white_);
  }
  EXPECT_EQ(drawTarget_.endDrawCount(), 0u);
  root_.endDraw();
  EXPECT_EQ(drawTarget_.beginDrawCount(), 1u);
  EXPECT_EQ(drawTarget_.endDrawCount(), 1u);
  EXPECT_EQ(root_.drawCount, 0);
}

// Outlines run along pixel centres and fills along pixel edges, so both are exact.
TEST_F(RenderTargetTest, OutlinesAndFillsArePixelExact) {
  struct Probe {
    int x, y, coverage;
  };
  struct Case {
    const char* name;
    std::function<void(RenderTarget&, const Media::Brush&)> draw;
    std::vector<Probe> probes;
  };
  const Media::Point2F fivePoints[5] = {{0, 0}, {40, 0}, {0, 40}, {40, 40}, {40, 20}};
  const std::vector<Case> cases = {
      {"rectangle outline",
       [](RenderTarget& t, const Media::Brush& b) { t.drawRectangle(0, 0, 10, 10, b, 1, nullptr); },
       {{0, 0, 255}, {9, 9, 255}, {0, 5, 255}, {5, 9, 255}, {1, 1, 0}, {10, 10, 0}, {10, 5, 0}}},
      {"rectangle fill",
       [](RenderTarget& t, const Media::Brush& b) { t.fillRectangle(0, 0, 10, 10, b); },
       {{0, 0, 255}, {9, 9, 255}, {5, 5, 255}, {10, 0, 0}, {0, 10, 0}}},
      {"horizontal line",
       [](RenderTarget& t, const Media::Brush& b) { t.drawLine(0, 5, 10, 5, b, 1, nullptr); },
       // Flat ends: the line starts and stops at the centres of its end pixels.
       {{1, 5, 255}, {9, 5, 255}, {0, 5, 128}, {5, 4, 0}, {5, 6, 0}}},
      {"triangle of the first three points",
       [&](RenderTarget& t, const Media::Brush& b) { t.fillPath(fivePoints, b); },
       {{5, 5, 255}, {30, 5, 255}, {35, 35, 0}, {38, 20, 0}}},
      {"closed outline through every point",
       [&](RenderTarget& t, const Media::Brush& b) { t.drawPath(fivePoints, 5, b, 2.0f, nullptr); },
       {{20, 0, 255}, {30, 15, 255}, {30, 5, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cairo_t* context = drawTarget_.context();
    cairo_set_operator(context, CAIRO_OPERATOR_CLEAR);
    cairo_paint(context);
    cairo_set_operator(context, CAIRO_OPERATOR_OVER);
    RenderTarget::DrawScope scope(root_, 0, 0, kWidth, kHeight, true);
    c.draw(root_, white_);
    for (const Probe& probe : c.probes)
      EXPECT_EQ(coverage(probe.x, probe.y), probe.coverage) << probe.x << ", " << probe.y;
  }
}

TEST_F(RenderTargetTest, AGradientRunsAcrossTheRectangleItFills) {
  Media::LinearGradientBrush gradient({{0.0f, {1, 0, 0, 1}}, {1.0f, {0, 0, 1, 1}}}, {0, 0}, {1, 1});
  RenderTarget::DrawScope scope(root_, 50, 10, 150, 20, true);
  root_.fillGradientRectangle(0, 0, 100, 10, gradient);
  EXPECT_FLOAT_EQ(gradient.startPoint().x, 50.0f);
  EXPECT_FLOAT_EQ(gradient.startPoint().y, 15.0f);
  EXPECT_FLOAT_EQ(gradient.endPoint().x, 150.0f);
  const auto left = color(50, 12), right = color(149, 18);
  EXPECT_GT(left[0], 250);
  EXPECT_LT(left[2], 5);
  EXPECT_LT(right[0], 5);
  EXPECT_GT(right[2], 250);
}

TEST_F(RenderTargetTest, AFailedFrameEndThrowsWhereTheFrameEnds) {
  EXPECT_THAT(
      [&] {
        RenderTarget::DrawScope scope(root_, 10, 10, 20, 20, false);
        // Unbalanced restores leave the context in an error state.
        for (int i = 0; i < 3; ++i) cairo_restore(drawTarget_.context());
      },
      testing::ThrowsMessage<std::exception>(AllOf(HasSubstr("target->EndDraw() failed."),
                                                   HasSubstr("Media::RenderTarget::endDraw()"))));
  EXPECT_EQ(root_.drawCount, 0) << "the count is back to 0 for the next frame";
}

TEST_F(RenderTargetTest, AFailedFrameEndWhileAnotherExceptionLeavesIsOnlyLogged) {
  EXPECT_THROW(
      {
        RenderTarget::DrawScope scope(root_, 10, 10, 20, 20, false);
        for (int i = 0; i < 3; ++i) cairo_restore(drawTarget_.context());
        throw std::runtime_error("drawing failed");
      },
      std::runtime_error);
}

// The alpha of every pixel of a 200 x 100 image after `draw` ran in a scope whose origin is
// (7, 3), so that the origin is applied as for any control.
std::vector<int> drawnCoverage(const std::function<void(RenderTarget&)>& draw) {
  constexpr int kWidth = 200, kHeight = 100;
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> owned(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight), &cairo_surface_destroy);
  cairo_surface_t* surface = owned.get();
  {
    Media::DrawTarget drawTarget(surface);
    RenderTarget root(&drawTarget, kWidth, kHeight);
    RenderTarget control(root);
    RenderTarget::DrawScope scope(control, 7, 3, kWidth, kHeight, false);
    draw(control);
  }
  cairo_surface_flush(surface);
  std::vector<int> alpha;
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) alpha.push_back(data[y * stride + x * 4 + 3]);
  return alpha;
}

std::vector<Media::Point2F> sampledWave() {
  std::vector<Media::Point2F> points;
  for (int i = 0; i <= 60; ++i)
    points.push_back({3.0f * static_cast<float>(i),
                      45.0f + 35.0f * std::sin(static_cast<float>(i) * 0.21f)});
  return points;
}

// A line drawn as one polyline covers the pixels its segments drawn one by one covered: the
// same within antialiasing away from the joins, and at least as much at the joins (where the
// segments leave a notch on the outside and blend twice on the inside).
TEST_F(RenderTargetTest, APolylineCoversThePixelsOfItsSegments) {
  const struct {
    const char* name;
    std::vector<Media::Point2F> points;
    float width;
  } cases[] = {
      {"a sampled curve, 1 pixel", sampledWave(), 1.0f},
      {"a zigzag, 2.2 pixels", {{10, 10}, {60, 80}, {110, 10}, {160, 80}, {185, 40}}, 2.2f},
      {"a right angle, 3 pixels", {{20, 20}, {120, 20}, {120, 90}}, 3.0f},
  };
  const Media::SolidColorBrush white({1, 1, 1, 1});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& points = c.points;
    const std::vector<int> segments = drawnCoverage([&](RenderTarget& t) {
      for (std::size_t i = 1; i < points.size(); ++i)
        t.drawSegment(points[i - 1], points[i], white, c.width, nullptr);
    });
    const std::vector<int> polyline = drawnCoverage([&](RenderTarget& t) {
      t.drawPolyline(points.data(), static_cast<int32_t>(points.size()), white, c.width, nullptr);
    });
    const auto nearJoin = [&](int x, int y) {
      for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const float dx = static_cast<float>(x) + 0.5f - (points[i].x + 7.0f);
        const float dy = static_cast<float>(y) + 0.5f - (points[i].y + 3.0f);
        if (std::hypot(dx, dy) <= c.width + 1.5f) return true;
      }
      return false;
    };
    long drawnBySegments = 0, drawnByPolyline = 0;
    int farDifference = 0, lostNearJoins = 0;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 200; ++x) {
        const int a = segments[static_cast<std::size_t>(y * 200 + x)];
        const int b = polyline[static_cast<std::size_t>(y * 200 + x)];
        drawnBySegments += a;
        drawnByPolyline += b;
        if (nearJoin(x, y)) lostNearJoins = std::max(lostNearJoins, a - b);
        else farDifference = std::max(farDifference, std::abs(a - b));
      }
    }
    EXPECT_GT(drawnBySegments, 0);
    // The edges of one path and of single segments are sampled a little differently.
    EXPECT_LE(farDifference, 12);
    // At a join the polyline fills the notch the segments leave and blends once where they
    // blended twice: it never leaves out what they covered.
    EXPECT_LE(lostNearJoins, 12);
    EXPECT_NEAR(static_cast<double>(drawnByPolyline), static_cast<double>(drawnBySegments),
                0.03 * static_cast<double>(drawnBySegments));
  }
}

TEST_F(RenderTargetTest, APolylineOfFewPointsOrNonFiniteCoordinates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Media::Point2F a{20, 20}, b{150, 70};
  const Media::SolidColorBrush white({1, 1, 1, 1});
  const std::vector<int> nothing(200 * 100, 0);
  const std::vector<int> segment =
      drawnCoverage([&](RenderTarget& t) { t.drawSegment(a, b, white, 2.0f, nullptr); });
  const struct {
    const char* name;
    std::vector<Media::Point2F> points;
    const std::vector<int>& expected;
  } cases[] = {
      {"no point", {}, nothing},
      {"one point", {a}, nothing},
      {"two points: the segment", {a, b}, segment},
      {"a non-finite point between two is left out", {a, {nan, 40}, {60, inf}, b}, segment},
      {"non-finite ends are left out", {{-inf, 0}, a, b, {0, nan}}, segment},
      {"one finite point among non-finite ones", {{nan, nan}, a, {inf, 5}}, nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(drawnCoverage([&](RenderTarget& t) {
                t.drawPolyline(c.points.empty() ? nullptr : c.points.data(),
                               static_cast<int32_t>(c.points.size()), white, 2.0f, nullptr);
                EXPECT_EQ(cairo_status(t.target->context()), CAIRO_STATUS_SUCCESS);
                // Nothing is left on the path for the next figure to stroke.
                EXPECT_FALSE(cairo_has_current_point(t.target->context()));
              }),
              c.expected);
  }
}

// 300 x 150 stripes and checks, the right half half see-through.
std::unique_ptr<Media::Bitmap> stripesAndChecks() {
  constexpr uint32_t kSourceWidth = 300, kSourceHeight = 150;
  std::vector<uint8_t> pixels(kSourceWidth * kSourceHeight * 4);
  for (uint32_t y = 0; y < kSourceHeight; ++y)
    for (uint32_t x = 0; x < kSourceWidth; ++x) {
      uint8_t* pixel = &pixels[(y * kSourceWidth + x) * 4];
      const uint8_t alpha = x < kSourceWidth / 2 ? 255 : 128;
      const auto premultiplied = [&](int value) { return static_cast<uint8_t>(value * alpha / 255); };
      pixel[0] = premultiplied((x / 3) % 2 ? 250 : 10);
      pixel[1] = premultiplied(((x / 7) + (y / 5)) % 2 ? 200 : 40);
      pixel[2] = premultiplied((y * 255) / kSourceHeight);
      pixel[3] = alpha;
    }
  return std::make_unique<Media::Bitmap>(kSourceWidth, kSourceHeight, pixels.data(),
                                         kSourceWidth * 4);
}

// The pixels of a bitmap's rectangle, row after row, as bytes.
std::vector<uint8_t> bytesOf(const Media::Bitmap& bitmap, Media::PixelRect rect) {
  cairo_surface_flush(bitmap.surface());
  const uint8_t* data = cairo_image_surface_get_data(bitmap.surface());
  const int stride = cairo_image_surface_get_stride(bitmap.surface());
  std::vector<uint8_t> bytes;
  for (int y = rect.top; y < rect.top + rect.height; ++y) {
    const uint8_t* row = data + static_cast<std::size_t>(y) * stride;
    bytes.insert(bytes.end(), row + rect.left * 4, row + (rect.left + rect.width) * 4);
  }
  return bytes;
}

}  // namespace

// A bitmap resampled once to the size it is shown at, then drawn at that size, shows what
// drawing it resampled there shows (the preview draws its shrunk frame so at each repaint),
// for each interpolation and for a picture with see-through parts over the target's colour;
// a size that makes no bitmap gives none.
TEST_F(RenderTargetTest, AResampledBitmapDrawnAtItsSizeShowsWhatResamplingThereShows) {
  const std::unique_ptr<Media::Bitmap> stripes = stripesAndChecks();
  const Media::Bitmap& source = *stripes;
  // What the target shows from (10, 5), 140 x 70 (shrunk), as bytes.
  const auto shown = [&] {
    cairo_surface_flush(surface_);
    std::vector<uint8_t> bytes;
    for (int y = 5; y < 75; ++y) {
      const uint8_t* row = cairo_image_surface_get_data(surface_) +
                           static_cast<std::size_t>(y) * cairo_image_surface_get_stride(surface_);
      bytes.insert(bytes.end(), row + 10 * 4, row + 150 * 4);
    }
    return bytes;
  };
  const auto draw = [&](const Media::Bitmap& bitmap, Media::BitmapInterpolation interpolation) {
    cairo_t* context = drawTarget_.context();
    cairo_set_source_rgb(context, 0.2, 0.6, 0.4);
    cairo_paint(context);
    RenderTarget::DrawScope scope(root_, 0, 0, kWidth, kHeight, true);
    root_.drawBitmap(bitmap, 10, 5, 150, 75, 1.0f, interpolation);
  };
  for (const auto interpolation :
       {Media::BitmapInterpolation::Smooth, Media::BitmapInterpolation::Linear,
        Media::BitmapInterpolation::NearestNeighbor}) {
    SCOPED_TRACE(static_cast<int>(interpolation));
    draw(source, interpolation);
    const std::vector<uint8_t> direct = shown();
    const std::unique_ptr<Media::Bitmap> resampled =
        Media::resampledBitmap(source, 140, 70, interpolation);
    ASSERT_TRUE(resampled);
    EXPECT_EQ(resampled->width(), 140u);
    EXPECT_EQ(resampled->height(), 70u);
    draw(*resampled, interpolation);
    const std::vector<uint8_t> once = shown();
    ASSERT_EQ(once.size(), direct.size());
    // Blended over the target in two steps instead of one: a channel may round one apart.
    int farthest = 0;
    for (std::size_t at = 0; at < once.size(); ++at)
      farthest = std::max(farthest, std::abs(int{once[at]} - int{direct[at]}));
    EXPECT_LE(farthest, 1);
  }
  for (const auto [width, height] : {std::pair{0, 70}, {140, 0}, {-1, 70}, {140, -5}, {20000, 10}})
    EXPECT_FALSE(Media::resampledBitmap(source, width, height, Media::BitmapInterpolation::Smooth))
        << width << " x " << height;
}

// A part of a resampled bitmap holds the very pixels the whole resampled bitmap holds at that
// place (the preview keeps only the part of a shrunk frame its area shows, and makes another
// part when it scrolls), for each interpolation and scale, at the corners, inside and along
// the edges; a part that is empty or not inside the resampled size gives no bitmap.
TEST_F(RenderTargetTest, APartOfAResampledBitmapHoldsWhatTheWholeHoldsThere) {
  const std::unique_ptr<Media::Bitmap> source = stripesAndChecks();
  // 67 % of the source (its sizes rounded as the preview's), 89 % (a smooth shrink that
  // close to the size samples between neighbours), and a shrink by half and more.
  for (const auto& [width, height] : {std::pair{201, 100}, {267, 133}, {140, 70}}) {
    const std::vector<Media::PixelRect> parts = {
        {0, 0, width, height},                                 // the whole
        {0, 0, 50, 30},                                        // the top-left corner
        {37, 11, 60, 40},                                      // inside
        {width - 50, height - 25, 50, 25},                     // the bottom-right corner
        {width - 1, 0, 1, height},                             // the right column
        {13, height - 1, width - 13, 1},                       // the bottom row
    };
    for (const auto interpolation :
         {Media::BitmapInterpolation::Smooth, Media::BitmapInterpolation::Linear,
          Media::BitmapInterpolation::NearestNeighbor}) {
      const std::unique_ptr<Media::Bitmap> whole =
          Media::resampledBitmap(*source, width, height, interpolation);
      ASSERT_TRUE(whole);
      for (const Media::PixelRect& part : parts) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", interpolation " +
                     std::to_string(static_cast<int>(interpolation)) + ", part (" +
                     std::to_string(part.left) + ", " + std::to_string(part.top) + ") " +
                     std::to_string(part.width) + " x " + std::to_string(part.height));
        const std::unique_ptr<Media::Bitmap> made =
            Media::resampledBitmapPart(*source, width, height, part, interpolation);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->width(), static_cast<uint32_t>(part.width));
        EXPECT_EQ(made->height(), static_cast<uint32_t>(part.height));
        const std::vector<uint8_t> expected = bytesOf(*whole, part);
        const std::vector<uint8_t> got = bytesOf(*made, {0, 0, part.width, part.height});
        ASSERT_EQ(got.size(), expected.size());
        int farthest = 0;
        for (std::size_t at = 0; at < got.size(); ++at)
          farthest = std::max(farthest, std::abs(int{got[at]} - int{expected[at]}));
        EXPECT_EQ(farthest, 0);
      }
    }
  }
  for (const Media::PixelRect part :
       {Media::PixelRect{0, 0, 0, 30}, {0, 0, 30, 0}, {-1, 0, 30, 30}, {0, -1, 30, 30},
        {120, 0, 21, 30}, {0, 50, 30, 21}, {140, 0, 1, 1}, {0, 0, 20000, 70}})
    EXPECT_FALSE(Media::resampledBitmapPart(*source, 140, 70, part,
                                            Media::BitmapInterpolation::Smooth))
        << part.left << ", " << part.top << " " << part.width << " x " << part.height;
}
