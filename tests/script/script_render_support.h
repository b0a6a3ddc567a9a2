#pragma once
// Scripts that work on images, on both engines: a render world whose scene can hold custom
// objects of a script, a frame and a named-image cache that runs outside a scene render draw
// into, and a media reader of known pictures for the scripts that load files.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "effect/script_effect.h"
#include "effect/script_host.h"
#include "gpu/image/image_buffer.h"
#include "gpu/render_buffer.h"
#include "lua_test_support.h"
#include "media/input/input_file.h"
#include "media/input/input_plugin.h"
#include "render/render_test_support.h"
#include "render/resource_cache.h"
#include "script/script_effect_host.h"
#include "system/temp_folder.h"

namespace TestSupport {

// ".mov": 10 frames at 10 per second, 8 x 6, frame n red 20 x n. ".png": one picture 5 x 3 of
// green. Other extensions are not its own.
class KnownPictureReader : public Plugin::InputPlugin {
 public:
  KnownPictureReader()
      : InputPlugin("known", {{"Known", "*.mov;*.png"}}, "",
                     Plugin::kReaderVideo | Plugin::kReaderImage) {}
  std::shared_ptr<Plugin::InputFile> openFile(const std::string& path) override {
    if (path.ends_with(".mov")) return std::make_shared<File>(10, 8, 6, true);
    return std::make_shared<File>(1, 5, 3, false);
  }

 private:
  class File : public Plugin::InputFile {
   public:
    File(int frames, int width, int height, bool movie) : movie_(movie) {
      description_.kinds = Plugin::kKindVideo;
      description_.frameCount = frames;
      description_.rate = 10;
      description_.scale = 1;
      description_.width = width;
      description_.height = height;
      description_.pixelFormat = Plugin::PixelFormat::kRgba;
    }
    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override {
      const auto w = static_cast<uint32_t>(description_.width);
      const auto h = static_cast<uint32_t>(description_.height);
      auto image = Media::ImageBuffer::makeShared(Plugin::PixelFormat::kRgba, w, h);
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
          uint8_t* pixel = image->row(y) + x * 4;
          pixel[0] = movie_ ? static_cast<uint8_t>(20 * frame) : 0;
          pixel[1] = movie_ ? 0 : 255;
          pixel[2] = 0;
          pixel[3] = 255;
        }
      return image;
    }

   private:
    bool movie_;
  };
};

// A render world with the scripting host installed and the reader above, a 64 x 48 scene,
// and a context of its own for runs outside a scene render: it draws into a 64 x 48 frame
// and keeps named images in its own cache. The parameter names the engine.
class ScriptRenderTest : public ::testing::TestWithParam<std::string> {
 protected:
  // `readers`: the media readers of the world (the built-in ones for real files).
  explicit ScriptRenderTest(Plugin::InputService::PluginList readers = {
                                std::make_shared<KnownPictureReader>()})
      : world_(std::move(readers)),
        engine_(makeEngine(GetParam())),
        frame_(64, 48),
        cache_(1 << 24),
        filter_("test") {
    Effect::setScriptHost(&host_);
    world_.scene().width = 64;
    world_.scene().height = 48;
    static constexpr float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    frame_.clear(kGrey);
    // The files the reader opens, beside the script.
    folder_.writeFile("a.png", "");
    folder_.writeFile("clip.mov", "");
    prepare(filter_);
    context_.scene = &world_.scene();
    context_.outputView.target = &frame_;
    context_.resourceCache = &cache_;
  }
  ~ScriptRenderTest() override { Effect::setScriptHost(nullptr); }

  // One run of the script on the fixture's context; the run, for its image and text.
  std::unique_ptr<Plugin::ScriptPluginInstance> run(const std::string& script) {
    auto instance = engine_->createEffectInstance(filter_, context_);
    instance->executeEffect(script);
    return instance;
  }
  // What the script printed with `mes`.
  std::string printed(const std::string& script) { return run(script)->scriptText; }
  // The Lua error a call raised inside the script, or "ok".
  std::string errorOf(const std::string& call) {
    return printed("local ok, e = pcall(function() " + call +
                   " end) mes(ok and 'ok' or tostring(e))");
  }

  // A custom object of the script on the layer for frames `start` to `start` + 10, drawn by
  // the standard output.
  std::shared_ptr<Edit::Object> placeScript(const std::string& script, int layer = 0,
                                            int start = 0) {
    auto effect = std::make_shared<Effect::ScriptInput>("s");
    prepare(*effect);
    effect->record()->text = script;
    auto object = world_.placeEffect(layer, start, start + 10, effect);
    object->effects.push_back(std::make_shared<DrawOutput>());
    return object;
  }
  // The frame of the scene rendered, as colours; fails the test when it failed.
  std::shared_ptr<Media::ImageBuffer> renderScene(int frame = 0) {
    RenderWorld::Result result = world_.render(frame);
    EXPECT_TRUE(result.image) << "the frame failed";
    return result.image;
  }

  RenderWorld world_;
  Plugin::ScriptEffectHost host_;
  std::shared_ptr<Plugin::LuaBase> engine_;
  TempFolder folder_;
  Media::RenderBuffer frame_;
  Render::ResourceCache cache_;
  Effect::ScriptFilter filter_;
  Effect::EffectContext context_;

 private:
  void prepare(Effect::ScriptEffect& effect) {
    effect.createResource();
    effect.record()->name = "test";
    effect.record()->directory = folder_.path();
    effect.record()->engine = engine_;
  }
};

// A colour of a frame read back, in 1/255 steps.
inline std::array<int, 4> bytesAt(const Media::ImageBuffer& image, uint32_t x, uint32_t y) {
  const Rgba p = halfPixel(image, x, y);
  return {static_cast<int>(std::lround(p[0] * 255)), static_cast<int>(std::lround(p[1] * 255)),
          static_cast<int>(std::lround(p[2] * 255)), static_cast<int>(std::lround(p[3] * 255))};
}

inline std::string engineName(const ::testing::TestParamInfo<std::string>& info) {
  return info.param;
}

}  // namespace TestSupport
