/*
 * Checks how an output's number items are combined with the context into a view, which drawing
 * call the output then makes, and how audio planes are mixed with gains. Drawing and group gains
 * are reached through one process-wide RenderAccess, which small doubles replace. A test installs
 * its double before the call and sets the pointer back to nullptr before the double goes out of
 * scope, since later tests would otherwise reach a destroyed object. The mixing tests work on
 * plain float planes that carry a guard sample behind the last valid one.
 */
#include "effect/output_effect_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effect/effect_context.h"
#include "effect/output_audio_effect.h"
#include "effect/render_access.h"
#include "effect_test_support.h"

namespace {

// The smallest concrete output: getOutputView and outputVideo are inherited, so the tests exercise
// BasicOutput itself. create() may return nullptr because the tests use the instance they
// construct.
class TestOutput : public Effect::BasicOutput {
 public:
  TestOutput() : BasicOutput("テスト描画", Effect::MediaType::Video, Effect::TargetType::Video) {}
  std::shared_ptr<EffectBase> create() const override { return nullptr; }
};

TEST(BasicOutputTest, ItemsMakeTheView) {
  // The expected values combine the items with the context. Zoom 200 with aspect 50 gives x = 2 x
  // (1 - 0.5) = 1 and y = 2, while a negative aspect shrinks y instead. Transparency 50 multiplies
  // the context's opacity, 0.5 x 0.5 = 0.25. Blend 0 keeps the context's mode 4, 3 replaces it,
  // and 40 comes out as 23.
  struct Case {
    const char* what;
    double zoom, aspect, transparency;
    int blend;
    float scaleX, scaleY, opacity;
    int blendMode;
  };
  // The context's view starts at scale 1, opacity 0.5 and blend mode 4.
  const Case cases[] = {
      {"zoom 100 leaves the scales", 100, 0, 0, 0, 1.0f, 1.0f, 0.5f, 4},
      {"zoom 200, aspect 50", 200, 50, 0, 0, 1.0f, 2.0f, 0.5f, 4},
      {"aspect -50", 100, -50, 0, 0, 1.0f, 0.5f, 0.5f, 4},
      {"transparency 100", 100, 0, 100, 0, 1.0f, 1.0f, 0.0f, 4},
      {"transparency 50", 100, 0, 50, 0, 1.0f, 1.0f, 0.25f, 4},
      {"blend mode 3", 100, 0, 0, 3, 1.0f, 1.0f, 0.5f, 3},
      {"a script's blend mode 40", 100, 0, 0, 40, 1.0f, 1.0f, 0.5f, 23},
  };
  for (const Case& c : cases) {
    TestOutput output;
    output.zoom.setValue(c.zoom, 0);
    output.aspect.setValue(c.aspect, 0);
    output.transparency.setValue(c.transparency, 0);
    output.blendMode.value = c.blend;
    Effect::EffectContext context;
    context.outputView.opacity = 0.5f;
    context.outputView.blendMode = 4;
    const Effect::OutputView view = output.getOutputView(context);
    EXPECT_FLOAT_EQ(view.scaleX, c.scaleX) << c.what;
    EXPECT_FLOAT_EQ(view.scaleY, c.scaleY) << c.what;
    // Depth follows zoom alone; aspect must not reach it.
    EXPECT_FLOAT_EQ(view.scaleZ, static_cast<float>(c.zoom / 100)) << c.what;
    EXPECT_FLOAT_EQ(view.opacity, c.opacity) << c.what;
    EXPECT_EQ(view.blendMode, c.blendMode) << c.what;
  }
}

TEST(BasicOutputTest, AppliedFlagsSkipPositionAndTransform) {
  TestOutput output;
  output.x.setValue(10, 0);
  output.rotationZ.setValue(90, 0);
  output.centerX.setValue(5, 0);
  output.zoom.setValue(200, 0);
  Effect::EffectContext context;
  context.outputView.x = 1.0f;
  Effect::OutputView view = output.getOutputView(context);
  // The item's x is added to the context's x: 1 + 10 = 11.
  EXPECT_FLOAT_EQ(view.x, 11.0f);
  EXPECT_FLOAT_EQ(view.rotationZ, 90.0f);
  EXPECT_FLOAT_EQ(view.centerX, 5.0f);
  EXPECT_FLOAT_EQ(view.scaleX, 2.0f);

  // The flags say that position and transform have been dealt with already, so adding the items
  // again would apply them twice. The same context is used for the second call: x comes back as 1,
  // which also shows that the first call did not write its 11 into the context.
  context.positionApplied = true;
  context.transformApplied = true;
  view = output.getOutputView(context);
  EXPECT_FLOAT_EQ(view.x, 1.0f);
  EXPECT_FLOAT_EQ(view.rotationZ, 0.0f);
  EXPECT_FLOAT_EQ(view.scaleX, 1.0f);
}

// Records which drawing entry point was reached, and nothing else. It must not read its buffer
// arguments, because the test passes references that have no real buffer behind them.
class RecordingDrawer : public Effect::RenderAccess {
 public:
  void drawObject(Effect::EffectContext&, Media::RenderBuffer&, Media::ResourceBuffer&) override {
    calls.push_back("object");
  }
  void drawObject2D(Effect::EffectContext&, Media::RenderBuffer&,
                    Media::ResourceBuffer&) override {
    calls.push_back("2d");
  }
  std::vector<std::string> calls;
};

TEST(BasicOutputTest, OutputVideoTakesTheDirectPathAfterAFilterDrew) {
  RecordingDrawer drawer;
  Effect::setRenderAccess(&drawer);
  TestOutput output;
  Effect::EffectContext context;
  int dummy = 0;  // the buffers are only passed through
  auto& target = reinterpret_cast<Media::RenderBuffer&>(dummy);
  // The image only has to hold a non-null pointer to count as present.
  Effect::OwnedImage image(reinterpret_cast<Media::ResourceBuffer*>(&dummy), {});
  output.outputVideo(context, target, image);
  context.output2D = true;
  output.outputVideo(context, target, image);
  // An empty image must not reach the drawer, even though one is installed.
  Effect::OwnedImage none;
  output.outputVideo(context, target, none);
  // With no drawer installed the call must simply return. The two skipped calls are why four calls
  // to outputVideo leave two entries.
  Effect::setRenderAccess(nullptr);
  output.outputVideo(context, target, image);
  EXPECT_EQ(drawer.calls, (std::vector<std::string>{"object", "2d"}));
}

// Planes of `count` samples holding `value`, with a guard sample after them.
struct Planes {
  // In the initialisers, count is the parameter, which hides the member of the same name; that
  // member is declared last and not yet set at that point. A mono buffer leaves right empty,
  // without even a guard.
  Planes(int count, float value, bool stereo)
      : left(count + 1, value), right(stereo ? count + 1 : 0, value), count(count) {
    left.back() = -100.0f;
    if (stereo) right.back() = -100.0f;
  }
  Effect::AudioPlanes view() {
    // A null right pointer is how a mono buffer is announced to the mixer. The reported count
    // leaves out the guard, and the pointers are valid only as long as this object lives.
    return {left.data(), right.empty() ? nullptr : right.data(), count};
  }
  Effect::ConstAudioPlanes constView() const {
    return {left.data(), right.empty() ? nullptr : right.data(), count};
  }
  std::vector<float> left, right;
  int count;
};

TEST(MixAudioTest, MixesOnlyTheSamplesBothHold) {
  Effect::EffectContext context;
  context.audio.gainLeft = 0.5f;
  context.audio.gainRight = 2.0f;
  // Mixing adds to what the output already holds: 1 + 0.5 x 1 = 1.5 on the left and 1 + 2 x 1 = 3
  // on the right. From sample 1000 on there is no input and the output keeps its 1.
  Planes out(1024, 1.0f, true);
  Planes in(1000, 1.0f, true);
  Effect::OutputAudioEffect::mixAudio(context, out.view(), in.constView());
  for (int i = 0; i < 1024; ++i) {
    ASSERT_FLOAT_EQ(out.left[i], i < 1000 ? 1.5f : 1.0f) << i;
    ASSERT_FLOAT_EQ(out.right[i], i < 1000 ? 3.0f : 1.0f) << i;
  }
  // A longer input stops at the output's end (its guard stays).
  Planes shortOut(13, 0.0f, true);
  Planes longIn(1000, 1.0f, true);
  Effect::OutputAudioEffect::mixAudio(context, shortOut.view(), longIn.constView());
  // Index 12 is the last real sample and must still be mixed; index 13 is the guard.
  EXPECT_FLOAT_EQ(shortOut.left[12], 0.5f);
  EXPECT_FLOAT_EQ(shortOut.left[13], -100.0f);
  EXPECT_FLOAT_EQ(shortOut.right[13], -100.0f);
}

TEST(MixAudioTest, MonoBuffersServeAsBothChannels) {
  Effect::EffectContext context;
  context.audio.gainLeft = 0.25f;
  context.audio.gainRight = 0.75f;
  struct Case {
    bool stereoOut, stereoIn;
    float left, right;  // the first output sample of each channel
  };
  // Input left 1, right 3 (a mono input is 1 on its only channel).
  const Case cases[] = {
      {true, false, 0.25f, 0.75f},  // mono into stereo: gain x mono on each side
      {false, true, 2.5f, 2.5f},    // stereo into mono: 0.25 x 1 + 0.75 x 3
      {false, false, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    // 17 is one more than 16, so the checked index 16 falls into the remainder of a loop that
    // steps by 2, 4, 8 or 16 samples.
    Planes out(17, 0.0f, c.stereoOut);
    Planes in(17, 1.0f, c.stereoIn);
    // The fill stops one short of the end to leave the guard in place.
    if (c.stereoIn) std::fill(in.right.begin(), in.right.end() - 1, 3.0f);
    Effect::OutputAudioEffect::mixAudio(context, out.view(), in.constView());
    // Mono into mono applies both gains to the one channel, 0.25 + 0.75 = 1, so the signal is not
    // halved.
    EXPECT_FLOAT_EQ(out.left[16], c.left);
    if (c.stereoOut) {
      EXPECT_FLOAT_EQ(out.right[16], c.right);
    }
    EXPECT_FLOAT_EQ(out.left[17], -100.0f);
  }
}

TEST(MixAudioTest, EmptyAndDamagedBuffersMixNothing) {
  Effect::EffectContext context;
  Planes out(8, 1.0f, true);
  Planes in(8, 1.0f, true);
  // A count of zero, a negative count, and a missing left plane on either side must each return
  // before a sample is touched.
  Effect::OutputAudioEffect::mixAudio(context, out.view(), {in.left.data(), nullptr, 0});
  Effect::OutputAudioEffect::mixAudio(context, out.view(), {in.left.data(), nullptr, -5});
  Effect::OutputAudioEffect::mixAudio(context, out.view(), {nullptr, nullptr, 8});
  Effect::OutputAudioEffect::mixAudio(context, {nullptr, nullptr, 8}, in.constView());
  // Both planes started out identical, guard included, so the input serves as the copy of the
  // untouched output.
  EXPECT_EQ(out.left, in.left);
}

// Answers with fixed gains whatever the object, so the result depends on the mixer's
// multiplication alone.
class HalfGains : public Effect::RenderAccess {
 public:
  std::pair<float, float> groupGains(const Edit::Object&, const Effect::EffectContext&) const override {
    return {0.5f, 0.0f};
  }
};

TEST(MixAudioTest, AGroupAudioControlScalesTheGains) {
  HalfGains group;
  Effect::setRenderAccess(&group);
  Effect::EffectContext context;
  context.audio.gainLeft = 2.0f;
  // Setting a group control object is what makes the mixer ask for group gains. They multiply the
  // context's own: left 2 x 0.5 x 1 = 1, right anything x 0 = 0.
  context.audio.groupAudioControl = TestSupport::makeObject(0, 9);
  Planes out(4, 0.0f, true);
  Planes in(4, 1.0f, true);
  Effect::OutputAudioEffect::mixAudio(context, out.view(), in.constView());
  Effect::setRenderAccess(nullptr);
  EXPECT_FLOAT_EQ(out.left[0], 1.0f);
  EXPECT_FLOAT_EQ(out.right[0], 0.0f);
}

}  // namespace
