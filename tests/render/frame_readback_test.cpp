// The video worker's read-back of the player's frames: each frame an 8-bit image of a small
// pool, the caller's for as long as it holds it, given back for a later frame when dropped.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gpu/direct3d_service.h"
#include "gpu/readback_image.h"
#include "render/render_test_support.h"
#include "render/render_video_worker.h"

namespace {

using TestSupport::SolidInput;

class FrameReadbackTest : public TestSupport::RenderWorldTest {
 protected:
  // Frame 0 drawn with the solid in `colour`, read back by the worker inside the callback.
  std::shared_ptr<Media::ReadbackImage> readBack(const float (&colour)[4]) {
    std::copy(std::begin(colour), std::end(colour), solid_->colour);
    std::shared_ptr<Media::ReadbackImage> image;
    world_->video().requestRenderingFrame(
        3, 0, [&](int, Media::RenderBuffer& buffer, Anchor::AnchorList*) {
          image = world_->video().readBackFrame(buffer);
        });
    world_->video().requestThread().waitAllTasks();
    return image;
  }
  // The bytes at the frame's centre, where the solid stands.
  static std::vector<int> centre(const Media::ReadbackImage& image) {
    std::vector<int> bytes;
    image.read([&](const Media::ImageBuffer& picture) {
      EXPECT_EQ(picture.width, 64u);
      EXPECT_EQ(picture.height, 48u);
      const uint8_t* pixel = picture.row(24) + 32 * 4;
      bytes.assign(pixel, pixel + 4);
    });
    return bytes;
  }

  void SetUp() override {
    TestSupport::RenderWorldTest::SetUp();
    world_->placeSolid(0, 0, 9, solid_);
  }

  std::shared_ptr<SolidInput> solid_ = std::make_shared<SolidInput>();
};

TEST_F(FrameReadbackTest, AnImageHeldStaysItsFrameAndOneDroppedComesBackForALaterFrame) {
  const std::vector<int> red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
  std::shared_ptr<Media::ReadbackImage> first = readBack({1, 0, 0, 1});
  ASSERT_TRUE(first);
  std::shared_ptr<Media::ReadbackImage> second = readBack({0, 0, 1, 1});
  ASSERT_TRUE(second);
  // Held, the first is not drawn over by the frame after it.
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(centre(*first), red);
  EXPECT_EQ(centre(*second), blue);

  // Dropped, it is filled again with the next frame; the one still held stays.
  const Media::ReadbackImage* dropped = first.get();
  first.reset();
  std::shared_ptr<Media::ReadbackImage> third = readBack({0, 1, 0, 1});
  EXPECT_EQ(third.get(), dropped);
  EXPECT_EQ(centre(*third), green);
  EXPECT_EQ(centre(*second), blue);

  // An image held past the worker is still the caller's, and freed by it.
  world_.reset();
  EXPECT_EQ(centre(*second), blue);
}

// Frames that only go from thread to thread are not read by the request thread: it makes no
// graphics context of its own for them, and one that reads them back still sees each frame.
TEST_F(FrameReadbackTest, ARequestThreadThatReadsNoFrameMakesNoGraphicsContext) {
  const auto requestThreadHasContext = [&] {
    bool has = true;
    world_->video().requestThread().addTask(
        3, [&] { has = Media::Direct3DService::threadHasContext(); });
    world_->video().requestThread().waitAllTasks();
    return has;
  };
  // Each frame is only counted as it goes on.
  std::vector<int> handedOn;
  for (int frame : {0, 1, 0}) {
    world_->video().requestRenderingFrame(
        3, frame, [&](int done, Media::RenderBuffer&, Anchor::AnchorList*) {
          handedOn.push_back(done);
        });
    world_->video().requestThread().waitAllTasks();
  }
  EXPECT_EQ(handedOn, (std::vector<int>{0, 1, 0}));
  EXPECT_FALSE(requestThreadHasContext());

  EXPECT_EQ(centre(*readBack({0, 1, 0, 1})), (std::vector<int>{0, 255, 0, 255}));
  EXPECT_TRUE(requestThreadHasContext());
  EXPECT_EQ(centre(*readBack({1, 0, 0, 1})), (std::vector<int>{255, 0, 0, 255}));
}

}  // namespace
