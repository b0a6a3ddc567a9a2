// The preview window and its player bar over the edit model, without a render service.
#include <gtest/gtest.h>

#include <QAction>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "gpu/draw2d/render_target.h"
#include "gpu/image/image_buffer.h"
#include "main_window/timeline/edit_component.h"
#include "tests/main_window/preview_window_support.h"
#include "ui/controls/control_paint.h"
#include "ui/menu_popup.h"

namespace {

using Component::PreviewEditComponent;
using PreviewWindowTest = PreviewTest::PreviewWindowFixture;

TEST_F(PreviewWindowTest, TheWheelStepsTheCursorAndTellsTheCursorList) {
  TestSupport::place(0, 0, 9);
  std::vector<int> heard;
  events().cursorFrameChanged().add([&](int frame) { heard.push_back(frame); });
  scene().cursorFrame = 0;
  preview_->procMouseWheel(0, 0, 120);
  EXPECT_EQ(scene().cursorFrame, 0) << "backwards at frame 0 stays";
  preview_->procMouseWheel(0, 0, -120);
  EXPECT_EQ(scene().cursorFrame, 1);
  scene().cursorFrame = scene().lastFrame();
  preview_->procMouseWheel(0, 0, -120);
  EXPECT_EQ(scene().cursorFrame, scene().lastFrame()) << "forwards at the end stays";
  EXPECT_EQ(heard, (std::vector<int>{0, 1, scene().lastFrame()}));
}

TEST_F(PreviewWindowTest, ANewPreviewFrameBringsThePendingHandles) {
  auto object = TestSupport::place(0, 0, 9);
  auto filter = std::make_shared<TestSupport::TestFilter>();
  {
    std::lock_guard lock(preview_->pendingMutex);
    preview_->pending.addLargeCircle(object, filter, 0, {0, 0, 0, 1}, XMath::identity(), 0);
    ASSERT_FALSE(preview_->pending.empty());
    preview_->pendingArrived = true;
  }
  events().frameNotice().fire(PreviewEditComponent::kPreviewFrame, 0);
  EXPECT_EQ(preview_->preview.video.anchors.anchors().size(), 1u);
  EXPECT_TRUE(preview_->pending.empty());
  EXPECT_FALSE(preview_->pendingArrived);
  // A later frame without new handles keeps the shown ones.
  events().frameNotice().fire(PreviewEditComponent::kPreviewFrame, 1);
  EXPECT_EQ(preview_->preview.video.anchors.anchors().size(), 1u);
  // A player frame while the scene is not playing changes nothing.
  events().frameNotice().fire(PreviewEditComponent::kPlayerFrame, 1);
  EXPECT_EQ(preview_->preview.video.anchors.anchors().size(), 1u);
}

TEST_F(PreviewWindowTest, TheFrameButtonsFollowTheCursorAndTheSectionButtonsTheFocus) {
  TestSupport::place(0, 0, 4);
  auto focus = TestSupport::place(1, 2, 3);
  scene().cursorFrame = 0;
  events().sceneChanged().fire(scene().id);
  EXPECT_FALSE(bar().previousFrameButton.enabled);
  EXPECT_TRUE(bar().nextFrameButton.enabled);
  EXPECT_FALSE(bar().previousSectionButton.enabled) << "no focus object";
  EXPECT_FALSE(bar().nextSectionButton.enabled);

  // Stepping forward repeatedly ends at the last frame, where the button disables.
  for (int i = 0; i < 10; ++i) bar().nextFrameButton.clickCallback(bar().nextFrameButton);
  EXPECT_EQ(scene().cursorFrame, scene().lastFrame());
  EXPECT_FALSE(bar().nextFrameButton.enabled);
  EXPECT_TRUE(bar().previousFrameButton.enabled);
  EXPECT_EQ(bar().seekBar.value, scene().lastFrame());

  scene().focusObject = focus;
  scene().cursorFrame = 3;
  events().focusObjectChanged().fire(focus);
  EXPECT_TRUE(bar().previousSectionButton.enabled) << "the object starts before the cursor";
  EXPECT_FALSE(bar().nextSectionButton.enabled) << "the cursor is on the object's end";
}

TEST_F(PreviewWindowTest, TheRangeButtonsAndTheMenuSetAndClearTheTimelinesRange) {
  Component::EditComponent timeline;
  TestSupport::place(0, 0, 99);
  std::vector<std::pair<int, int>> heard;
  events().frameRangeChanged().add([&](int start, int end) { heard.emplace_back(start, end); });
  const auto clearEnabled = [this] {
    Window::PopupMenu menu;
    bar().buildMenu(menu);
    menu.updateMenuState();
    return ListsTest::itemNamed(menu.handle(), "フレーム範囲選択を解除")->isEnabled();
  };
  EXPECT_FALSE(clearEnabled()) << "no range selected";

  // The start at the cursor completes the range to the last frame; the end then closes it.
  edit().setCursorFrame(30);
  bar().rangeStartButton.clickCallback(bar().rangeStartButton);
  EXPECT_EQ(scene().selectedFrameStart, 30);
  EXPECT_EQ(scene().selectedFrameEnd, 99);
  edit().setCursorFrame(60);
  bar().rangeEndButton.clickCallback(bar().rangeEndButton);
  EXPECT_EQ(scene().selectedFrameEnd, 60);
  EXPECT_EQ(bar().seekBar.subStart, 30) << "the seek bar marks the range";
  EXPECT_EQ(bar().seekBar.subEnd, 60);
  EXPECT_TRUE(clearEnabled());

  Window::PopupMenu menu;
  bar().buildMenu(menu);
  menu.updateMenuState();
  ListsTest::chooseItem(menu, "フレーム範囲選択を解除");
  EXPECT_EQ(scene().selectedFrameStart, -1);
  EXPECT_EQ(scene().selectedFrameEnd, -1);
  EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{30, 99}, {30, 60}, {-1, -1}}));
}

TEST_F(PreviewWindowTest, TheSeekBarMarksTheTimelineSpanAndTheSelectedRange) {
  TestSupport::place(0, 0, 99);
  scene().displayFrame = 10;
  scene().displayFrameCount = 30;
  scene().selectedFrameStart = 20;
  scene().selectedFrameEnd = 25;
  scene().cursorFrame = 15;
  events().cursorFrameChanged().fire(15);
  EXPECT_EQ(bar().seekBar.maximum, 99);
  EXPECT_EQ(bar().seekBar.value, 15);
  EXPECT_EQ(bar().seekBar.selectStart, 10);
  EXPECT_EQ(bar().seekBar.selectEnd, 40);
  EXPECT_EQ(bar().seekBar.subStart, 20);
  EXPECT_EQ(bar().seekBar.subEnd, 25);
  EXPECT_EQ(bar().timeCounter.text(), "00:00:00.50");

  events().visibleFramesChanged().fire(50, 20);
  EXPECT_EQ(bar().seekBar.selectStart, 50);
  EXPECT_EQ(bar().seekBar.selectEnd, 70);
}

TEST_F(PreviewWindowTest, TheZoomButtonDragsFromTheFitPercentage) {
  preview_->displayZoom = 100;
  auto& zoom = bar().zoomButton;
  zoom.mode = Component::ZoomButtonControl::Mode::Left;
  zoom.startZoom = 100;
  zoom.procMouseDrag(0, -2);
  EXPECT_EQ(preview_->displayZoom, 101);
  zoom.procMouseDrag(0, 100000);
  EXPECT_EQ(preview_->displayZoom, Component::kMinDragZoom);
  // Without a picture the fit counts as 100 %.
  zoom.startZoom = 0;
  zoom.procMouseDrag(0, -2);
  EXPECT_EQ(preview_->displayZoom, 101);
}

// A picture of black and white columns, one pixel each, shown at a zoom: whether every pixel
// of its middle row came out pure black or white, and whether any came out grey.
struct Columns {
  bool allPure = true;
  bool anyGrey = false;
};

TEST_F(PreviewWindowTest, ShrunkPicturesAreSmoothedAndEnlargedOnesKeepSharpPixels) {
  Media::ImageBuffer picture(28, 16, 8);
  for (uint32_t y = 0; y < picture.height; ++y)
    for (uint32_t x = 0; x < picture.width; ++x) {
      uint8_t* pixel = picture.row(y) + x * 4;
      pixel[0] = pixel[1] = pixel[2] = x % 2 == 0 ? 0 : 255;
      pixel[3] = 255;
    }
  preview_->preview.setPicture(picture);
  const auto shown = [&](int32_t zoom) {
    preview_->preview.setZoom(zoom);
    const auto& video = preview_->preview.video;
    const Anchor::PictureRect rect = preview_->preview.computePictureRect();
    Columns columns;
    const int y = video.fullRect.y + static_cast<int>((rect.top + rect.bottom) / 2);
    for (int x = video.fullRect.x + static_cast<int>(rect.left) + 1;
         x < video.fullRect.x + static_cast<int>(rect.right) - 1; ++x) {
      const uint32_t colour = pixel(x, y);
      const bool pure = colour == 0x000000 || colour == 0xffffff;
      columns.allPure = columns.allPure && pure;
      columns.anyGrey = columns.anyGrey || !pure;
    }
    return columns;
  };
  EXPECT_TRUE(shown(100).allPure) << "100 %: pixel for pixel";
  EXPECT_TRUE(shown(300).allPure) << "enlarged: each pixel a sharp square";
  EXPECT_TRUE(shown(50).anyGrey) << "shrunk: neighbouring columns are mixed";
  EXPECT_TRUE(shown(0).anyGrey) << "the fit is smoothed whatever its scale";
}

// A 3840 x 2160 frame at 67 %, larger than the area (scroll bars): the preview keeps only the
// part of the shrunk frame its area shows, not the whole shrunk frame, and after a scroll or a
// resize that shows another part it shows that part, pixel for pixel (within one step of
// rounding) what the whole frame's shrinking holds there. At the fit the whole is shown and
// kept.
TEST_F(PreviewWindowTest, AtAZoomWithScrollBarsOnlyTheShownPartOfTheShrunkFrameIsKept) {
  Media::ImageBuffer frame(28, 3840, 2160);
  for (uint32_t y = 0; y < frame.height; ++y)
    for (uint32_t x = 0; x < frame.width; ++x) {
      uint8_t* pixel = frame.row(y) + x * 4;
      pixel[0] = static_cast<uint8_t>(x * 7 + y * 3);
      pixel[1] = static_cast<uint8_t>(x ^ y);
      pixel[2] = (x / 16 + y / 16) % 2 ? 230 : 20;
      pixel[3] = 255;
    }
  Component::PreviewControl& preview = preview_->preview;
  preview.setPicture(frame);
  const Media::Bitmap& picture = *preview.picture->get();
  std::unique_ptr<Media::Bitmap> whole;  // the whole frame shrunk as shown
  // The kept part against the area and the bars, then every pixel of the area against the
  // whole frame's shrinking at that place.
  const auto expectShownPart = [&](const char* what) {
    SCOPED_TRACE(what);
    const auto& video = preview.video;
    const Anchor::PictureRect rect = preview.computePictureRect();
    const auto left = static_cast<int32_t>(rect.left), top = static_cast<int32_t>(rect.top);
    const int32_t width = static_cast<int32_t>(rect.right) - left;
    const int32_t height = static_cast<int32_t>(rect.bottom) - top;
    ASSERT_TRUE(preview.keptPicture());
    // The picture's rectangle within the area.
    const Media::PixelRect shown{
        std::max(0, -left), std::max(0, -top),
        std::min(left + width, video.fullRect.width) - std::max(0, left),
        std::min(top + height, video.fullRect.height) - std::max(0, top)};
    EXPECT_EQ(preview.keptPart(), shown);
    EXPECT_EQ(preview.keptPicture()->width(), static_cast<uint32_t>(shown.width));
    EXPECT_EQ(preview.keptPicture()->height(), static_cast<uint32_t>(shown.height));
    if (!whole || whole->width() != static_cast<uint32_t>(width) ||
        whole->height() != static_cast<uint32_t>(height))
      whole = Media::resampledBitmap(picture, width, height, Media::BitmapInterpolation::Smooth);
    ASSERT_TRUE(whole);
    cairo_surface_flush(whole->surface());
    const uint8_t* data = cairo_image_surface_get_data(whole->surface());
    const int stride = cairo_image_surface_get_stride(whole->surface());
    int farthest = 0;
    for (int32_t y = 0; y < shown.height; ++y)
      for (int32_t x = 0; x < shown.width; ++x) {
        const uint8_t* expected =
            data + static_cast<std::size_t>(shown.top + y) * stride + (shown.left + x) * 4;
        const uint32_t seen = pixel(video.fullRect.x + std::max(0, left) + x,
                                    video.fullRect.y + std::max(0, top) + y);
        for (int channel = 0; channel < 3; ++channel)
          farthest = std::max(farthest, std::abs(static_cast<int>((seen >> (8 * channel)) & 0xff) -
                                                 int{expected[channel]}));
      }
    // Drawn onto the window in a step of its own: a channel may round one apart.
    EXPECT_LE(farthest, 1);
  };

  preview.setZoom(67);
  ASSERT_TRUE(preview.barsShown);
  expectShownPart("67 %, the middle");
  EXPECT_LT(preview.keptPicture()->width(), 2572u / 2);
  EXPECT_LT(preview.keptPicture()->height(), 1447u / 2);
  preview.scrollTo(0, 0);
  expectShownPart("scrolled to the top-left corner");
  EXPECT_EQ(preview.keptPart().left, 0);
  EXPECT_EQ(preview.keptPart().top, 0);
  preview.scrollTo(100000, 100000);
  expectShownPart("scrolled to the bottom-right corner");
  preview.scrollTo(777, 333);
  expectShownPart("scrolled inside");
  preview_->rect = {0, 0, 520, 380};
  preview_->procMove();
  Control::repaint(preview.video);
  expectShownPart("a larger window");
  preview.setZoom(0);
  EXPECT_FALSE(preview.barsShown);
  expectShownPart("the fit: the whole shrunk frame");
  EXPECT_EQ(preview.keptPart().left, 0);
  EXPECT_EQ(preview.keptPart().top, 0);
}

}  // namespace
