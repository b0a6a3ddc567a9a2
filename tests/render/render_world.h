#pragma once
// A world to render scenes in, without a test framework (the fuzz targets share it): a
// program folder of its own with the settings the render engine reads, the graphics
// services, the shared drawing resources, the edit model and the render service, in the
// program's start-up order; and the two effects its placements use (a solid rectangle and
// the standard drawing output).
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "edit/edit_test_support.h"
#include "effect/output_effect_base.h"
#include "effect/render_access.h"
#include "gpu/direct3d_service.h"
#include "gpu/draw2d/direct2d_service.h"
#include "gpu/image/image_buffer.h"
#include "gpu/render_buffer.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "media/input/input_service.h"
#include "render/cache_service.h"
#include "render/effect_render_access.h"
#include "render/render_service.h"
#include "system/file.h"
#include "system/service_holder.h"
#include "system/setting_service.h"
#include "system/temp_folder.h"

namespace TestSupport {

// A rectangle of one colour (premultiplied), its size in pixels.
class SolidInput : public Effect::EffectBase {
 public:
  static constexpr const char* kName = "テスト単色";
  SolidInput() : EffectBase(kName, Effect::EffectType::Input, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<SolidInput>(); }
  Effect::OwnedImage inputVideo(Effect::EffectContext&) override {
    auto image = std::make_unique<Media::ResourceBuffer>(width, height);
    image->createRenderTargetView();
    image->clearRenderTarget(colour);
    return Effect::adoptBuffer(std::move(image));
  }
  int width = 8;
  int height = 8;
  float colour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
};

// A solid input that notes each frame it is rendered for (on the render worker), in order.
class FrameRecordingInput : public SolidInput {
 public:
  Effect::OwnedImage inputVideo(Effect::EffectContext& context) override {
    {
      std::lock_guard lock(mutex_);
      frames_.push_back(context.frame);
    }
    return SolidInput::inputVideo(context);
  }
  std::vector<int> frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  // The frames noted since the last call.
  std::vector<int> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(frames_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<int> frames_;
};

// The standard drawing output.
class DrawOutput : public Effect::BasicOutput {
 public:
  DrawOutput() : BasicOutput("標準描画", 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<DrawOutput>(); }
};

inline constexpr const char* kRenderSystemConf =
    "[Config]\nTemporaryImageCacheSize=1000000\nPixelFormat=10\nMaskFormat=65\n";
inline constexpr const char* kRenderStyleConf =
    "[Layout]\nSettingItemHeight=18\nExplorerHeaderHeight=26\nListItemHeight=19\n"
    "[Font]\nDefaultFamily=DejaVu Sans\nControl=12\nPreviewTime=16\n[Color]\nClippingObjectMask=ff000080\n";

class RenderWorld {
 public:
  // With the media readers a test brings (none by default); `systemConf` and `styleConf` are
  // the texts of the program folder's system.conf and style.conf.
  explicit RenderWorld(Plugin::InputService::PluginList readers = {},
                       const std::string& systemConf = kRenderSystemConf,
                       const std::string& styleConf = kRenderStyleConf) {
    install_.makeFolder("data");
    install_.writeFile("system.conf", systemConf);
    install_.writeFile("style.conf", styleConf);
    System::FileName::resetVariableList(install_.path());
    settings_.emplace();
    direct2D_.emplace();
    direct3D_.emplace();
    resources_.emplace();
    edit_.emplace();
    System::FileName::resetVariableList(install_.path());
    inputs_.emplace(std::move(readers));
    caches_.emplace();
    render_.emplace();
    Effect::setRenderAccess(&renderAccess_);
  }
  RenderWorld(const RenderWorld&) = delete;
  RenderWorld& operator=(const RenderWorld&) = delete;
  ~RenderWorld() {
    Cache::CacheService::instance()->stop();
    Render::RenderService::Get().stop();
    Effect::setRenderAccess(nullptr);
    render_.reset();
    caches_.reset();
    inputs_.reset();
    edit_.reset();
    resources_.reset();
    direct3D_.reset();
    direct2D_.reset();
    settings_.reset();
    System::FileName::resetVariableList();
  }

  Edit::Scene& scene() { return edit_->scene(); }
  Render::RenderVideoWorker& video() { return Render::RenderService::Get().video(); }

  // Places an object of a solid input and the drawing output on the current scene.
  std::shared_ptr<Edit::Object> placeSolid(int layer, int start, int end,
                                           std::shared_ptr<SolidInput> input = nullptr) {
    auto object = place(layer, start, end);
    object->effects.push_back(input ? input : std::make_shared<SolidInput>());
    object->effects.push_back(std::make_shared<DrawOutput>());
    return object;
  }
  std::shared_ptr<Edit::Object> placeEffect(int layer, int start, int end,
                                            std::shared_ptr<Effect::EffectBase> effect) {
    auto object = place(layer, start, end);
    object->effects.push_back(std::move(effect));
    return object;
  }

  struct Result {
    std::shared_ptr<Media::ImageBuffer> image;  // null when the frame failed
    std::exception_ptr failure;
    bool called = false;
  };
  // Renders a frame through a request of `key` (3: never given up, as an exported frame; 1:
  // the preview's) and waits for its answer.
  Result render(int frame, int key = 3) {
    Result result;
    video().requestRenderingFrame(
        key, frame,
        [&](int, Media::RenderBuffer& buffer, Anchor::AnchorList*) {
          result.called = true;
          result.image = buffer.readBack();
        },
        [&](int, std::exception_ptr failure) {
          result.called = true;
          result.failure = failure;
        });
    video().requestThread().waitAllTasks();
    return result;
  }

 private:
  TempFolder install_;
  std::optional<System::ServiceHolder<Setting::SettingService>> settings_;
  std::optional<System::ServiceHolder<Media::Direct2DService>> direct2D_;
  std::optional<System::ServiceHolder<Media::Direct3DService>> direct3D_;
  std::optional<System::ServiceHolder<Resource::ResourceService>> resources_;
  std::optional<EditServices> edit_;
  std::optional<System::ServiceHolder<Plugin::InputService>> inputs_;
  std::optional<System::ServiceHolder<Cache::CacheService>> caches_;
  std::optional<System::ServiceHolder<Render::RenderService>> render_;
  Render::EffectRenderAccess renderAccess_;
};

}  // namespace TestSupport
