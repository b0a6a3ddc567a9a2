// The sound passes that a video walk asks of the audio worker read a scene the walk does not
// wait for: the frame's sound of a picture input, and a second of a scene source's sound.
// Neither may read the scene outside a read scope, however early the asker gives up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "edit/edit_service.h"
#include "edit/update_section.h"
#include "media/audio/audio_buffer.h"
#include "render/render_test_support.h"

namespace {

using namespace std::chrono_literals;

// A sound input whose first sample request lingers: the pass is still reading the scene
// when the asker moves on.
class LingeringSound : public Effect::EffectBase {
 public:
  LingeringSound()
      : EffectBase("テスト遅い音", Effect::EffectType::Input, Effect::MediaType::Audio,
                   Effect::TargetType::Audio) {}
  std::shared_ptr<EffectBase> create() const override {
    return std::make_shared<LingeringSound>();
  }
  Effect::OwnedAudio inputAudio(Effect::EffectContext&) override {
    if (!entered.exchange(true)) {
      started.set_value();
      std::this_thread::sleep_for(200ms);
      finished = true;
    }
    return {};
  }
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
  std::promise<void> started;
};

class AudioReadScopeTest : public TestSupport::RenderWorldTest {
 protected:
  void SetUp() override {
    RenderWorldTest::SetUp();
    sound_ = std::make_shared<LingeringSound>();
    world_->placeEffect(0, 0, 100, sound_)
        ->effects.push_back(std::make_shared<TestSupport::SilentAudioOutput>());
  }
  Render::RenderAudioWorker& audio() { return Render::RenderService::Get().audio(); }

  std::shared_ptr<LingeringSound> sound_;
};

// A walk that gives up right after asking releases the request inside its read scope; the
// release holds the walk there until the pass has finished with the scene.
TEST_F(AudioReadScopeTest, ReleasingAFramesSoundWaitsForItsPass) {
  {
    const Edit::ReadSection read = Edit::EditService::instance()->beginRead();
    auto request = audio().renderingBuffer(*read.scene, 0);
    sound_->started.get_future().wait();
    request.reset();
    EXPECT_TRUE(sound_->finished) << "the pass read the scene after the asker's scope";
  }
  // Nothing waits for the asker any longer: an edit goes through.
  Edit::UpdateSection edit = Edit::EditService::instance()->beginUpdate();
}

// A second of a scene's sound asked from outside the audio worker is not waited for: its
// passes hold a read scope of their own, so an edit waits until they are done.
TEST_F(AudioReadScopeTest, AScenesSecondOfSoundIsMadeInAReadScopeOfItsOwn) {
  std::promise<bool> delivered;
  {
    const Edit::ReadSection read = Edit::EditService::instance()->beginRead();
    audio().createSceneAudioBlock(*read.scene, 0,
                                  [&](std::shared_ptr<Media::AudioBlockBuffer> block) {
                                    delivered.set_value(block != nullptr);
                                  });
  }
  sound_->started.get_future().wait();
  {
    Edit::UpdateSection edit = Edit::EditService::instance()->beginUpdate();
    EXPECT_TRUE(sound_->finished) << "an edit began while the pass read the scene";
  }
  EXPECT_TRUE(delivered.get_future().get());
}

// A scene deleted before the worker reaches the request gives no block; the asker still
// hears back exactly once.
TEST_F(AudioReadScopeTest, ASceneGoneBeforeItsSecondIsMadeGivesNothing) {
  std::promise<bool> delivered;
  Edit::Scene gone(77, 1);
  audio().createSceneAudioBlock(gone, 0, [&](std::shared_ptr<Media::AudioBlockBuffer> block) {
    delivered.set_value(block != nullptr);
  });
  EXPECT_FALSE(delivered.get_future().get());
  EXPECT_FALSE(sound_->entered);
}

}  // namespace
