// The render engine as the source of an export: frames rendered on the video worker in the
// asked format, a frame's sound of exactly its samples, and a failed frame's own error.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>
#include <vector>

#include "../system/log_capture.h"
#include "builtin/input/movie_load.h"
#include "output/export_source.h"
#include "output/output_file.h"
#include "render/cache_service.h"
#include "render/render_service.h"
#include "render/render_test_support.h"
#include "system/hand_over.h"
#include "system/worker_thread.h"

namespace {

class ExportProbe final : public Plugin::OutputFile {
 public:
  explicit ExportProbe(Plugin::ExportCaches& caches)
      : OutputFile("unused", true, Plugin::currentExportScene(), Plugin::makeRenderExportSource(),
                   caches) {}
  bool save() override { return true; }
};

// An input that shows a copy of a picture made elsewhere; from frame 1 on it waits until it is
// let go before it copies. Like any worker that blocks, it first hands over what its thread
// drew: the frame before may still be waiting for that.
class CopyingInput : public TestSupport::SolidInput {
 public:
  Effect::OwnedImage inputVideo(Effect::EffectContext& context) override {
    if (context.frame >= 1) {
      System::handOver();
      letGo_.wait();
    }
    return Effect::adoptBuffer(picture->clone());
  }
  void letGo() { release_.set_value(); }

  std::shared_ptr<Media::ResourceBuffer> picture;

 private:
  std::promise<void> release_;
  std::shared_future<void> letGo_ = release_.get_future().share();
};

class RenderExportSourceTest : public ::testing::Test {
 protected:
  RenderExportSourceTest() {
    world_.scene().width = 64;
    world_.scene().height = 48;
    auto red = std::make_shared<TestSupport::SolidInput>();
    red->width = 16;
    red->height = 16;
    world_.placeSolid(0, 0, 9, red);
    world_.placeSolid(1, 5, 5, std::make_shared<TestSupport::FailingInput>());
  }
  ~RenderExportSourceTest() override { caches_.stop(); }

  TestSupport::RenderWorld world_;
  Plugin::ExportCaches caches_;
};

TEST_F(RenderExportSourceTest, FramesAndSoundOfTheCurrentScene) {
  ExportProbe file(caches_);
  EXPECT_EQ(file.frameCount(), 10);
  EXPECT_EQ(file.scene().width, 64);

  const auto image = file.requireVideoFrame(2, Plugin::kFrameBgra32, true);
  ASSERT_EQ(image->format, Plugin::kFrameBgra32);
  ASSERT_EQ(image->width, 64u);
  const uint8_t* centre = image->row(24) + 32 * 4;
  EXPECT_EQ((std::array<int, 4>{centre[0], centre[1], centre[2], centre[3]}),
            (std::array<int, 4>{0, 0, 255, 255}))
      << "red, opaque, as B, G, R, A";
  const uint8_t* corner = image->row(0);
  EXPECT_EQ(corner[3], 0) << "outside the square nothing is drawn";

  const auto sound = file.requireAudioFrame(3, Plugin::kAudioFloat32);
  EXPECT_EQ(sound->sampleCount, 1600) << "48000 Hz at 30 frames a second";
  EXPECT_EQ(sound->blockAlign(), 8);
}

// An export reads each movie frame once: while its source lives, the picture cache keeps the
// frames it decodes only briefly; the preview's reading afterwards caches them again.
TEST_F(RenderExportSourceTest, AnExportReadsThePictureCacheInOnePass) {
  Cache::ImageCache& pictures = Cache::CacheService::instance()->image();
  EXPECT_FALSE(pictures.onePassReading());
  {
    ExportProbe file(caches_);
    EXPECT_TRUE(pictures.onePassReading());
    EXPECT_TRUE(file.getVideoFrame(0, Plugin::kFrameBgr24, true));
  }
  EXPECT_FALSE(pictures.onePassReading());
}

TEST_F(RenderExportSourceTest, AFailedFrameCarriesItsError) {
  ExportProbe file(caches_);
  try {
    file.requireVideoFrame(5, Plugin::kFrameBgr24, true);
    FAIL() << "no exception";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("no picture."), std::string::npos) << error.what();
  }
  EXPECT_TRUE(file.getVideoFrame(6, Plugin::kFrameBgr24, true)) << "the next frame renders";
}

// A movie that draws nothing (its file is not there) fails the exported frames it is on,
// naming the file, where they were written without it and the export reported done.
TEST_F(RenderExportSourceTest, AMovieThatDrawsNothingFailsTheExportNamingIt) {
  auto movie = std::make_shared<Effect::MovieLoad>();
  movie->file.path = "/nonexistent/velumo-export/missing.mov";
  world_.placeEffect(2, 0, 3, movie)->effects.push_back(
      std::make_shared<TestSupport::DrawOutput>());
  ExportProbe file(caches_);
  try {
    file.requireVideoFrame(2, Plugin::kFrameBgr24, true);
    FAIL() << "the frame was exported without the movie";
  } catch (const std::exception& error) {
    const std::string what = error.what();
    EXPECT_NE(what.find("the movie file could not be read."), std::string::npos) << what;
    EXPECT_NE(what.find(movie->file.path), std::string::npos) << what;
  }
  EXPECT_TRUE(file.getVideoFrame(4, Plugin::kFrameBgr24, true)) << "a frame without it renders";
}

// Frames are drawn one ahead of the one asked for: a failing frame after the asked one
// costs it nothing, and frames asked for out of order, or again, are still the right ones.
TEST_F(RenderExportSourceTest, FramesDrawnAheadNeverStandInForOthers) {
  auto blue = std::make_shared<TestSupport::SolidInput>();
  blue->width = 64;
  blue->height = 48;
  blue->colour[0] = 0.0f;
  blue->colour[2] = 1.0f;
  world_.placeSolid(2, 8, 8, blue);
  auto source = Plugin::makeRenderExportSource();
  const auto centreRed = [&](int frame) {
    const auto image = source->renderVideo(frame, Plugin::kFrameBgra32, true);
    return image->row(24)[32 * 4 + 2];
  };
  EXPECT_EQ(centreRed(4), 255) << "frame 5 fails, drawn ahead";
  EXPECT_THROW(source->renderVideo(5, Plugin::kFrameBgra32, true), std::exception);
  EXPECT_EQ(centreRed(8), 0) << "blue over the red";
  EXPECT_EQ(centreRed(7), 255) << "an earlier frame after a later one";
  EXPECT_EQ(centreRed(7), 255) << "the same frame again";
  EXPECT_EQ(centreRed(8), 0);
  source->flush();
}

// Frames are drawn ahead only up to the export's last frame (the range's end, or the
// scene's): a frame past it would run its scripts and never be written. The writers'
// read-ahead of four frames asks for the frames after the one they write.
TEST_F(RenderExportSourceTest, NoFrameIsDrawnPastTheExportsLastFrame) {
  auto recording = std::make_shared<TestSupport::FrameRecordingInput>();
  world_.placeSolid(2, 0, 9, recording);
  struct Case {
    int rangeStart, rangeEnd;  // -1: no range selected
    int asked;
    std::set<int> drawn;
  };
  const Case cases[] = {
      {2, 4, 4, {4}},        // the range's last frame
      {2, 4, 3, {3, 4}},     // one before it: drawn ahead up to it
      {-1, -1, 9, {9}},      // the scene's last frame
      {0, 9, 6, {6, 7, 8, 9}},  // inside: the read-ahead goes on (frame 5 fails)
  };
  for (const Case& c : cases) {
    world_.scene().selectedFrameStart = c.rangeStart;
    world_.scene().selectedFrameEnd = c.rangeEnd;
    {
      ExportProbe file(caches_);
      file.setVideoBufferSize(4);
      ASSERT_TRUE(file.getVideoFrame(c.asked, Plugin::kFrameBgra32, true)) << c.asked;
      // The caches' loaders first (they ask the source for more), then the render worker.
      caches_.clear();
      file.flushSource();
    }
    const std::vector<int> drawn = recording->take();
    EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()), c.drawn)
        << "range " << c.rangeStart << ".." << c.rangeEnd << ", frame " << c.asked;
    caches_.clear();
  }
}

// A stopped worker draws nothing: the frame asked for fails at once instead of being
// waited for.
TEST_F(RenderExportSourceTest, AStoppedWorkerFailsTheFrameInsteadOfHanging) {
  auto source = Plugin::makeRenderExportSource();
  Render::RenderService::Get().video().stop();
  try {
    source->renderVideo(2, Plugin::kFrameBgra32, true);
    FAIL() << "no exception";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("failed to render frame."), std::string::npos)
        << error.what();
  }
}

// The thread that asks for a frame may have drawn what the frame shows (a picture it changed
// last, not yet handed to the other threads): it hands its drawing over before it waits for
// the frame, or the frame's drawing waits for it in vain.
TEST_F(RenderExportSourceTest, AFrameShowingTheAskingThreadsDrawingIsNotHeldUp) {
  auto copying = std::make_shared<CopyingInput>();
  copying->width = 64;
  copying->height = 48;
  world_.placeSolid(2, 0, 3, copying);
  TestSupport::LogCapture log;
  std::promise<std::array<int, 3>> shown;
  // The export's frames are asked for on a worker thread, as the writers' read-ahead does.
  Worker::WorkerThread exporter("TestExport");
  exporter.addTask(0, [&] {
    bool letGo = false;
    try {
      const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
      const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
      copying->picture = std::make_shared<Media::ResourceBuffer>(64, 48);
      copying->picture->createRenderTargetView();
      copying->picture->clearRenderTarget(green);
      auto source = Plugin::makeRenderExportSource();
      source->setLastFrame(3);
      // Asks for frames 0 to 3; frame 1 is held until the picture has changed.
      source->renderVideo(0, Plugin::kFrameBgra32, true);
      copying->picture->clearRenderTarget(blue);
      copying->letGo();
      letGo = true;
      // Frame 1 was asked for already: nothing is posted before the wait.
      const auto image = source->renderVideo(1, Plugin::kFrameBgra32, true);
      const uint8_t* centre = image->row(24) + 32 * 4;
      shown.set_value({centre[0], centre[1], centre[2]});
      source->flush();
    } catch (...) {
      if (!letGo) copying->letGo();  // the frames held do not keep the workers waiting
      shown.set_exception(std::current_exception());
    }
  });
  EXPECT_EQ(shown.get_future().get(), (std::array<int, 3>{255, 0, 0})) << "blue, as B, G, R";
  exporter.waitAllTasks();
  const auto warnings = log.texts("WARN");
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "waiting for another thread's drawing."),
            0);
  EXPECT_EQ(log.texts("ERROR"), std::vector<std::string>{});
}

}  // namespace
