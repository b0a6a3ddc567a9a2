// An object's sound along its chain: the filters of the object and of the filter objects
// below it in chain order, which end the chain as soon as one gives no block or an empty
// one, and the output that mixes only a block that holds samples.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "edit/edit_test_support.h"
#include "edit/scene.h"
#include "effect/effect_base.h"
#include "effect/effect_context.h"
#include "media/audio/audio_buffer.h"
#include "render/effect_chain.h"

namespace {

namespace Type = Effect::EffectType;
namespace Kind = Effect::MediaType;

Effect::OwnedAudio block(int samples) {
  return Effect::adoptBuffer(std::make_unique<Media::AudioBuffer>(samples, 2));
}

class SoundInput : public Effect::EffectBase {
 public:
  SoundInput() : EffectBase("テスト音", Type::Input, Kind::Audio, Kind::Audio) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<SoundInput>(); }
};

// A sound filter that notes its calls and hands on the block, emptied, or nothing.
class SoundFilter : public Effect::EffectBase {
 public:
  enum class Gives { Block, EmptyBlock, Nothing };
  SoundFilter() : EffectBase("テスト音フィルタ", Type::Filter, Kind::Audio, Kind::Audio) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<SoundFilter>(); }
  Effect::OwnedAudio filterAudio(Effect::EffectContext&, Effect::OwnedAudio audio) override {
    ++calls;
    if (gives == Gives::Nothing) return {};
    if (gives == Gives::EmptyBlock) audio->resize(0, audio->channels());
    return audio;
  }
  Gives gives = Gives::Block;
  int calls = 0;
};

// A sound output that counts the blocks it was handed and their lengths.
class SoundOutput : public Effect::EffectBase {
 public:
  SoundOutput() : EffectBase("テスト音出力", Type::Output, Kind::Audio, Kind::Audio) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<SoundOutput>(); }
  void outputAudio(Effect::EffectContext&, Media::AudioBuffer&,
                   Effect::OwnedAudio& audio) override {
    lengths.push_back(audio->sampleCount());
  }
  std::vector<int> lengths;
};

class EffectChainAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sound object on layer 0 with a filter of its own, and a filter object on layer 1.
    object_ = TestSupport::place(0, 0, 99);
    object_->effects = {std::make_shared<SoundInput>(), output_, own_};
    TestSupport::place(1, 0, 99)->effects = {below_};
    context_.scene = &services_.scene();
    context_.audio.target = &mix_;
    context_.setObject(object_, object_->frames());
    Render::Chain::collectChain(context_, Render::Chain::Audio);
  }

  TestSupport::EditServices services_;
  std::shared_ptr<SoundOutput> output_ = std::make_shared<SoundOutput>();
  std::shared_ptr<SoundFilter> own_ = std::make_shared<SoundFilter>();
  std::shared_ptr<SoundFilter> below_ = std::make_shared<SoundFilter>();
  std::shared_ptr<Edit::Object> object_;
  Media::AudioBuffer mix_{1600, 2};
  Effect::EffectContext context_;
};

TEST_F(EffectChainAudio, AFilterThatGivesNoSamplesEndsTheChain) {
  using Gives = SoundFilter::Gives;
  struct Case {
    Gives gives;
    int belowCalls;
    int samples;  // of the chain's result; -1 for none
  } const cases[] = {
      {Gives::Block, 1, 1600},
      {Gives::EmptyBlock, 0, -1},
      {Gives::Nothing, 0, -1},
  };
  ASSERT_EQ(context_.objectChain->size(), 2u);
  for (const Case& c : cases) {
    own_->gives = c.gives;
    own_->calls = 0;
    below_->calls = 0;
    const Effect::OwnedAudio result = Render::Chain::filterAudio(context_, block(1600));
    EXPECT_EQ(own_->calls, 1);
    EXPECT_EQ(below_->calls, c.belowCalls) << static_cast<int>(c.gives);
    EXPECT_EQ(result ? result->sampleCount() : -1, c.samples) << static_cast<int>(c.gives);
    EXPECT_EQ(context_.object, object_) << "the caller's object is back";
  }
}

TEST_F(EffectChainAudio, TheOutputMixesOnlyABlockThatHoldsSamples) {
  for (const int samples : {0, 1, 1600}) {
    Effect::OwnedAudio audio = block(samples);
    Render::Chain::outputAudio(context_, audio);
  }
  Effect::OwnedAudio none;
  Render::Chain::outputAudio(context_, none);
  EXPECT_EQ(output_->lengths, (std::vector<int>{1, 1600}));
}

}  // namespace
