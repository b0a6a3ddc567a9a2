// A pass whose walk fails part-way: the drawing it posted before the failure still runs, on
// what that drawing points into, and the next frame starts clean. And a scene's sound block
// asked for by the video side while the audio worker's running request reads the same block:
// neither worker waits for the other.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "edit/edit_service.h"
#include "edit/scene.h"
#include "edit/update_section.h"
#include "media/audio/audio_buffer.h"
#include "render/cache_keys.h"
#include "render/render_test_support.h"
#include "system/log_capture.h"

namespace {

using namespace std::chrono_literals;
using TestSupport::nearHalf;
using TestSupport::Rgba;
using TestSupport::SolidInput;

constexpr Rgba kRedSolid{1, 0, 0, 1};
constexpr Rgba kClearPixel{0, 0, 0, 0};

// A solid whose pre-input step fails, on the request thread, before its drawing is posted.
class PreInputFailingSolid : public SolidInput {
 public:
  static constexpr const char* kWhy = "no pre-input.";
  void preInputVideo(Effect::EffectContext&) override {
    throw System::makeException("PreInputFailingSolid", kWhy);
  }
};

// A solid that counts its drawings (object thread).
class DrawCountingSolid : public SolidInput {
 public:
  Effect::OwnedImage inputVideo(Effect::EffectContext& context) override {
    ++drawn;
    return SolidInput::inputVideo(context);
  }
  std::atomic<int> drawn{0};
};

// Holds a worker's thread busy until the scope ends: what is posted meanwhile stays queued.
class BusyThread {
 public:
  explicit BusyThread(Worker::WorkerThread& thread) {
    thread.addTask(0, [held = gate_.get_future().share()] { held.wait(); });
  }
  BusyThread(const BusyThread&) = delete;
  BusyThread& operator=(const BusyThread&) = delete;
  ~BusyThread() { gate_.set_value(); }

 private:
  std::promise<void> gate_;
};

// How a pre-input step renders another scene.
enum class NestedRender { Buffer, Image };

// A solid whose pre-input step renders another scene while the object thread is held busy,
// so that every task of the nested pass is still queued when the nested walk fails.
class SceneNestingSolid : public SolidInput {
 public:
  SceneNestingSolid(Edit::Scene& scene, NestedRender kind) : scene_(scene), kind_(kind) {}
  void preInputVideo(Effect::EffectContext&) override {
    Render::RenderVideoWorker& video = Render::RenderService::Get().video();
    const BusyThread busy(video.objectThread());
    if (kind_ == NestedRender::Buffer) {
      video.renderFrameBuffer(scene_, 0, 0, 2147483647);
    } else {
      video.renderFrameImage(scene_, 0, [this](std::shared_ptr<Media::ImageBuffer> image) {
        ++imageCalls;
        if (image) ++images;
      });
    }
  }
  std::atomic<int> imageCalls{0};
  std::atomic<int> images{0};

 private:
  Edit::Scene& scene_;
  NestedRender kind_;
};

class PassFailureTest : public TestSupport::RenderWorldTest {
 protected:
  Rgba at(const std::shared_ptr<Media::ImageBuffer>& image, int x, int y) {
    return TestSupport::halfPixel(*image, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  }
  // The failure's text, empty when the frame did not fail.
  static std::string whyFailed(const TestSupport::RenderWorld::Result& result) {
    if (!result.failure) return {};
    try {
      std::rethrow_exception(result.failure);
    } catch (const std::exception& failure) {
      return failure.what();
    }
  }
  // After a failed frame, a frame of a red solid alone: it is drawn whole, on a clear frame.
  void expectACleanFrameAfter() {
    world_->placeSolid(5, 20, 30);
    const auto next = renderFrame(25);
    ASSERT_TRUE(next);
    EXPECT_TRUE(nearHalf(at(next, 32, 24), kRedSolid));
    EXPECT_TRUE(nearHalf(at(next, 2, 2), kClearPixel));
  }
};

// A scene rendered inside a pre-input step fails in its own walk after it has posted drawing:
// that drawing still runs, on the nested frame and cache that the failure leaves behind, the
// frame fails with the nested failure, a read-back's receiver hears nothing exactly once, and
// the workers go on.
TEST_F(PassFailureTest, ANestedWalkThatFailsKeepsItsFrameForTheDrawingItPosted) {
  for (const NestedRender kind : {NestedRender::Buffer, NestedRender::Image}) {
    SCOPED_TRACE(kind == NestedRender::Buffer ? "frame buffer" : "frame image");
    resize(64, 48);
    TestSupport::LogCapture log;
    Edit::Scene nested(41, 1);
    nested.width = 32;
    nested.height = 24;
    auto drawn = std::make_shared<DrawCountingSolid>();
    for (const auto& [layer, input] :
         {std::pair<int, std::shared_ptr<SolidInput>>{0, drawn},
          {1, std::make_shared<PreInputFailingSolid>()}}) {
      auto object = nested.createEmptyObject(layer, 0, 10);
      ASSERT_TRUE(object);
      object->effects.push_back(input);
      object->effects.push_back(std::make_shared<TestSupport::DrawOutput>());
    }
    auto nesting = std::make_shared<SceneNestingSolid>(nested, kind);
    world_->placeSolid(0, 0, 10, nesting);

    const auto failed = world_->render(0);
    EXPECT_TRUE(failed.called);
    EXPECT_FALSE(failed.image);
    EXPECT_NE(whyFailed(failed).find(PreInputFailingSolid::kWhy), std::string::npos)
        << whyFailed(failed);
    EXPECT_EQ(drawn->drawn, 1) << "the nested drawing posted before the failure ran";
    if (kind == NestedRender::Image) {
      EXPECT_EQ(nesting->imageCalls, 1);
      EXPECT_EQ(nesting->images, 0);
    }
    expectACleanFrameAfter();
  }
}

// A top-level walk that fails before anything touched its frame leaves no clear held back
// for that frame, which the failed request then drops: the next frame is drawn whole.
TEST_F(PassFailureTest, AWalkThatFailsBeforeItsFirstDrawLeavesNoClearForTheNextFrame) {
  TestSupport::LogCapture log;
  world_->placeSolid(0, 0, 10, std::make_shared<PreInputFailingSolid>());
  const auto failed = world_->render(0);
  EXPECT_TRUE(failed.called);
  EXPECT_NE(whyFailed(failed).find(PreInputFailingSolid::kWhy), std::string::npos);
  expectACleanFrameAfter();
}

// A sound input whose pre-input step fails, on the audio request thread.
class PreInputFailingSound : public Effect::EffectBase {
 public:
  PreInputFailingSound()
      : EffectBase("テスト音前処理失敗", Effect::EffectType::Input, Effect::MediaType::Audio,
                   Effect::TargetType::Audio) {}
  std::shared_ptr<EffectBase> create() const override {
    return std::make_shared<PreInputFailingSound>();
  }
  void preInputAudio(Effect::EffectContext&) override {
    throw System::makeException("PreInputFailingSound", "no sound.");
  }
};

// A second of a scene's sound whose walk fails after it has posted work: that work still
// runs, into the frame's sound the failure leaves behind, the failure reaches the asker, and
// the receiver hears nothing exactly once.
TEST_F(PassFailureTest, ASceneBlockWhoseWalkFailsKeepsItsSoundForTheWorkItPosted) {
  TestSupport::LogCapture log;
  constexpr int kSourceScene = 2;
  std::shared_ptr<Edit::Scene> source;
  {
    auto scope = Edit::EditService::instance()->beginUpdate();
    source = Edit::EditService::instance()->project.getOrCreateScene(kSourceScene);
    auto object = source->createEmptyObject(0, 0, 100);
    ASSERT_TRUE(object);
    object->effects.push_back(std::make_shared<PreInputFailingSound>());
    object->effects.push_back(std::make_shared<TestSupport::SilentAudioOutput>());
    scope.close();
  }
  Render::RenderAudioWorker& audio = Render::RenderService::Get().audio();
  std::atomic<int> calls{0};
  std::atomic<int> blocks{0};
  std::atomic<bool> failed{false};
  // On the request thread the block is made at once, while the object thread is held busy:
  // every task of the failing walk is still queued when the failure leaves.
  audio.requestThread().addTask(3, [&] {
    const BusyThread busy(audio.objectThread());
    try {
      audio.createSceneAudioBlock(*source, 0, [&](std::shared_ptr<Media::AudioBlockBuffer> made) {
        ++calls;
        if (made) ++blocks;
      });
    } catch (const std::exception&) {
      failed = true;
    }
  });
  audio.requestThread().waitAllTasks();
  audio.objectThread().waitAllTasks();
  EXPECT_TRUE(failed);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(blocks, 0);
}

// How the running audio request asks for a scene's block of sound.
enum class BlockAsk { Read, Preload };

// The video side asks for a second of a scene's sound while the audio worker runs a request
// that then asks for the same second: the request goes on without waiting for the block,
// whose making is queued behind it, and the block is still made afterwards.
TEST_F(PassFailureTest, TheAudioRequestThatAsksForABlockQueuedBehindItDoesNotWait) {
  for (const BlockAsk ask : {BlockAsk::Read, BlockAsk::Preload}) {
    SCOPED_TRACE(ask == BlockAsk::Read ? "read" : "preload");
    resize(64, 48);
    Cache::AudioCache& sounds = Cache::CacheService::instance()->audio();
    Render::RenderAudioWorker& audio = Render::RenderService::Get().audio();
    // A scene other than the root, whose sound a scene object of the root would play.
    constexpr int kSourceScene = 2;
    {
      auto scope = Edit::EditService::instance()->beginUpdate();
      Edit::EditService::instance()->project.getOrCreateScene(kSourceScene);
      scope.close();
    }
    const std::string name = Cache::getSceneFileName(kSourceScene);
    const Cache::AudioPosition position{0, 48000};
    constexpr int32_t kCount = 480;

    std::promise<void> gate;
    std::promise<void> asked;
    audio.requestThread().addTask(
        3, [&, ask, held = gate.get_future().share()] {
          held.wait();
          if (ask == BlockAsk::Read)
            sounds.getAudio(name, position, kCount, 0.0, 1.0);
          else
            sounds.preloadAudio(name, position, kCount, 0.0, 1.0);
          asked.set_value();
        });
    // The video side's preload, while the audio request is under way.
    sounds.preloadAudio(name, position, kCount, 0.0, 1.0);
    gate.set_value();

    const bool ended = asked.get_future().wait_for(10s) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the audio request waits for a block queued behind it";
    if (!ended) {
      // Wakes the waiter, so that the world can be taken down.
      sounds.stop();
      audio.requestThread().waitAllTasks();
      continue;
    }
    audio.requestThread().waitAllTasks();
    audio.objectThread().waitAllTasks();
    EXPECT_TRUE(sounds.store().contains(Cache::AudioCacheKey{name, 0}));
    EXPECT_FALSE(sounds.store().isPending(Cache::AudioCacheKey{name, 0}));
  }
}

}  // namespace
