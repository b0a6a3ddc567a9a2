// The video worker's read-back of the player's frames: each frame an 8-bit image of a small
// pool, the caller's for as long as it holds it, given back for a later frame when dropped.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu/direct3d_service.h"
#include "gpu/readback_image.h"
#include "render/picture_copy.h"
#include "render/render_test_support.h"
#include "render/render_video_worker.h"
#include "system/event_service.h"
#include "system/log_capture.h"
#include "system/object_run_budget.h"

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

// A copy of a frame that cannot be drawn leaves the clipboard as it was and tells the user why
// in the exception box (its text reaches the log when the UI thread shows it).
TEST_F(FrameReadbackTest, ACopyOfAFrameThatCannotBeDrawnTellsTheUserWhy) {
  world_->placeSolid(1, 0, 0, std::make_shared<TestSupport::FailingInput>());
  TestSupport::LogCapture log;
  std::optional<Event::EventService> owned;
  if (!Event::EventService::instance()) owned.emplace();
  Render::copyFrameToClipboard(0, false);
  world_->video().waitAllRequests();
  Event::EventService::instance()->processEventCommands();
  bool told = false;
  for (const auto& record : log.records())
    told = told || (record.place == "Dialog::showException" &&
                    record.text.find("no picture.") != std::string::npos);
  EXPECT_TRUE(told);
}

// What the engine's lock says when a run stuck in a call holds it, and the note in it that
// names the runs.
constexpr const char* kHeldNote =
    "LuaJIT: held by 'spin' (layer 2, frame 0), wanted by 'glow' (layer 1, frame 0)";
const std::string kHeldWhy = std::string("script engine held by a run stuck in a call.\n\n[Note]\n") +
                             kHeldNote + "\n\n[Place]\nPlugin::EngineLock::take()";

// A solid that stands for an object whose script's engine a run stuck in a call held: the
// run fails with the passing failure, which the preview's draw goes on without.
class DrawnWithoutItsScript : public SolidInput {
 public:
  Effect::OwnedImage inputVideo(Effect::EffectContext& context) override {
    try {
      throw System::ObjectRunBudget::HeldElsewhere(kHeldWhy);
    } catch (const System::ObjectRunBudget::HeldElsewhere&) {
    }
    return SolidInput::inputVideo(context);
  }
};

// A scene's frame read back for a scene object (the frame cache keeps it) is handed on only
// when it was drawn whole: one drawn without a part that failed for a passing reason would be
// shown so after the reason passed.
TEST_F(FrameReadbackTest, ASceneFrameDrawnWithoutAPartIsNotHandedOnToBeKept) {
  struct Case {
    const char* what;
    std::shared_ptr<SolidInput> input;
    bool handedOn;
  };
  const Case cases[] = {
      {"drawn whole", std::make_shared<SolidInput>(), true},
      {"drawn without a script's work", std::make_shared<DrawnWithoutItsScript>(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resize(64, 48);
    world_->placeSolid(1, 0, 0, c.input);
    bool called = false;
    std::shared_ptr<Media::ImageBuffer> picture;
    Render::RenderVideoWorker& video = world_->video();
    video.requestThread().addTask(9, [&] {
      video.renderFrameImage(world_->scene(), 0, [&](std::shared_ptr<Media::ImageBuffer> made) {
        called = true;
        picture = std::move(made);
      });
    });
    video.waitAllRequests();
    video.objectThread().waitAllTasks();
    EXPECT_TRUE(called);
    EXPECT_EQ(picture != nullptr, c.handedOn);
  }
}

// An exported frame drawn without a part that failed for a passing reason fails, wherever
// that failure was caught (a script applied by another script, a text's block); the preview's
// frame is shown without the part.
TEST_F(FrameReadbackTest, AnExportedFrameDrawnWithoutAPartFailsButThePreviewsIsShown) {
  struct Case {
    const char* what;
    int key;
    std::shared_ptr<SolidInput> input;
    bool delivered;
  };
  const Case cases[] = {
      {"an exported frame drawn whole", 3, std::make_shared<SolidInput>(), true},
      {"an exported frame without a part", 3, std::make_shared<DrawnWithoutItsScript>(), false},
      {"the preview's frame without a part", 1, std::make_shared<DrawnWithoutItsScript>(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resize(64, 48);
    world_->placeSolid(1, 0, 0, c.input);
    bool delivered = false;
    std::string failure;
    world_->video().requestRenderingFrame(
        c.key, 0, [&](int, Media::RenderBuffer&, Anchor::AnchorList*) { delivered = true; },
        [&](int, std::exception_ptr failed) {
          try {
            std::rethrow_exception(failed);
          } catch (const std::exception& exception) {
            failure = exception.what();
          }
        });
    world_->video().waitAllRequests();
    EXPECT_EQ(delivered, c.delivered);
    if (c.delivered) continue;
    EXPECT_NE(failure.find("the frame could not be drawn whole"), std::string::npos) << failure;
    // Its note names the script left out and the run that held its engine, once.
    EXPECT_NE(failure.find(std::string("[Note]\n") + kHeldNote + "\n"), std::string::npos)
        << failure;
    EXPECT_EQ(failure.find("[Note]"), failure.rfind("[Note]")) << failure;
  }
}

}  // namespace
