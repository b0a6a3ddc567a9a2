#pragma once
// The render world of render_world.h for the tests, and small effects whose pictures are
// known besides its own (a picture of given texels, a tint, a failing input, a group control
// that moves its layers).
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "gpu/gpu_test_support.h"
#include "render/control_state.h"
#include "render/render_world.h"
#include "render/transform.h"

namespace TestSupport {

// An input of a picture of width x height in 8-bit RGBA whose texel (x, y) has the bytes
// texel(x, y) (straight colour, as a picture file's texels come).
class RgbaPictureInput : public SolidInput {
 public:
  using Texel = std::array<uint8_t, 4> (*)(int x, int y);
  RgbaPictureInput(int pictureWidth, int pictureHeight, Texel texel)
      : size_{pictureWidth, pictureHeight}, texel_(texel) {}
  Effect::OwnedImage inputVideo(Effect::EffectContext&) override {
    auto image = Media::ImageBuffer::makeShared(Media::DxgiFormat::R8G8B8A8_UNORM,
                                                static_cast<uint32_t>(size_[0]),
                                                static_cast<uint32_t>(size_[1]));
    for (int y = 0; y < size_[1]; ++y)
      for (int x = 0; x < size_[0]; ++x) {
        const std::array<uint8_t, 4> bytes = texel_(x, y);
        std::memcpy(image->row(static_cast<uint32_t>(y)) + x * 4, bytes.data(), bytes.size());
      }
    return Effect::adoptBuffer(Media::ResourceBuffer::createFromImageBuffer(image.get()));
  }

 private:
  int size_[2];
  Texel texel_;
};

// An input whose picture cannot be made.
class FailingInput : public SolidInput {
 public:
  Effect::OwnedImage inputVideo(Effect::EffectContext&) override {
    throw System::makeException("TestSupport::FailingInput", "no picture.");
  }
};

// A sound output that hears nothing: an audio object of a scene needs one to be mixed.
class SilentAudioOutput : public Effect::EffectBase {
 public:
  SilentAudioOutput()
      : EffectBase("テスト音声出力", Effect::EffectType::Output, Effect::MediaType::Audio,
                   Effect::TargetType::Audio) {}
  std::shared_ptr<EffectBase> create() const override {
    return std::make_shared<SilentAudioOutput>();
  }
  void outputAudio(Effect::EffectContext&, Media::AudioBuffer&, Effect::OwnedAudio&) override {}
};

// A filter that multiplies the picture by a colour through the built-in fill... kept on the
// CPU side: it replaces the image with a new one of the given colour (a visible change).
class RecolourFilter : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "テスト色替え";
  RecolourFilter() : EffectBase(kName, Effect::EffectType::Filter, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override {
    return std::make_shared<RecolourFilter>();
  }
  Effect::OwnedImage filterVideo(Effect::EffectContext&, Effect::OwnedImage image) override {
    ++calls;
    if (dropImage) return {};
    image->clearRenderTarget(colour);
    return image;
  }
  float colour[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  bool dropImage = false;
  int calls = 0;
};

// A group control that moves the layers it governs by (dx, dy) in the frame.
class MovingGroup : public Effect::EffectBase, public Render::GroupControlState {
 public:
  MovingGroup() : EffectBase("グループ制御", Effect::EffectType::Control, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<MovingGroup>(); }
  Effect::EffectItemLayerRange* getLayerRange() override { return &range; }
  void controlVideo(Effect::EffectContext& context) override {
    worldMatrix = XMath::translation(dx, dy, 0.0f);
    viewMatrix = Render::getDefaultView(context.outputView,
                                        static_cast<unsigned>(context.outputView.target->width()),
                                        static_cast<unsigned>(context.outputView.target->height()));
  }
  Effect::EffectItemLayerRange range{items, "対象レイヤー数", 0};
  float dx = 0.0f;
  float dy = 0.0f;
};

// A render world for one test, its scene 64 x 48 unless the test resizes it.
class RenderWorldTest : public ::testing::Test {
 protected:
  void SetUp() override { resize(64, 48); }
  void TearDown() override { world_.reset(); }

  // A fresh world with a scene of that size.
  void resize(int width, int height) {
    world_.reset();
    world_.emplace();
    world_->scene().width = width;
    world_->scene().height = height;
  }
  // The frame rendered; null, with a test failure that says why, when it failed.
  std::shared_ptr<Media::ImageBuffer> renderFrame(int frame = 0) {
    const RenderWorld::Result result = world_->render(frame);
    if (result.image) return result.image;
    std::string why = "no answer";
    if (result.failure) {
      try {
        std::rethrow_exception(result.failure);
      } catch (const std::exception& failure) {
        why = failure.what();
      }
    }
    ADD_FAILURE() << "the frame failed: " << why;
    return nullptr;
  }

  std::optional<RenderWorld> world_;
};

// A render world and a frame of its own size that a test draws into directly, for the tests
// that run one effect's drawing without a scene render.
class FrameTest : public ::testing::Test {
 protected:
  FrameTest(int width, int height) : width_(width), height_(height) {}
  void SetUp() override {
    world_.emplace();
    frame_ = std::make_unique<Media::RenderBuffer>(width_, height_);
  }
  void TearDown() override {
    frame_.reset();
    world_.reset();
  }

  int width_;
  int height_;
  std::optional<RenderWorld> world_;
  std::unique_ptr<Media::RenderBuffer> frame_;
};

}  // namespace TestSupport
