/*
 * Starts the process's graphics device and serves the bindings, shaders and draws that its users
 * share. The constructor loads the parameters, opens the device, makes a context current on its
 * own thread, and then reads the formats and logs what is supported. Later bindings go through
 * context(), which asks the device for the calling thread's context, so a target has to be bound
 * on the thread that draws into it. The shader sets are shared between threads and made under a
 * lock on first use.
 */
#include "gpu/direct3d_service.h"

#include <array>

#include "gpu/gl/gl_context.h"
#include "gpu/gl/gl_device.h"
#include "gpu/gl/gl_error.h"
#include "gpu/gl/gl_fence.h"
#include "gpu/gl/gl_pixel_format.h"
#include "gpu/gl/quad_draw_set.h"
#include "gpu/render_buffer.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/builtin_pixel_shaders.h"
#include "gpu/shader/vertex_buffer.h"
#include "gpu/shader/vertex_list.h"
#include "system/dialog.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "system/ui_bridge.h"
#include "system/setting_keys.h"

namespace Media {
namespace {

constexpr const char* kPlace = "Media::Direct3DService::Direct3DService";

// The formats whose support the start-up log reports, in this order.
const std::array<int32_t, 7>& reportedFormats() {
  // An entry added here must be known to findPixelFormat: checkFeatures dereferences its result
  // without a test.
  static const std::array<int32_t, 7> formats = {
      DxgiFormat::R8G8B8A8_UNORM,     DxgiFormat::B8G8R8A8_UNORM,
      DxgiFormat::A8_UNORM,           DxgiFormat::R16G16B16A16_FLOAT,
      DxgiFormat::G8R8_G8B8_UNORM,    DxgiFormat::R16G16B16A16_UNORM,
      DxgiFormat::R16G16B16A16_SNORM,
  };
  return formats;
}

}  // namespace

Direct3DService& Direct3DService::Get() {
  Direct3DService* service = instance();
  if (!service)
    throw System::makeException("Media::Direct3DService::Get", "Direct3DService not created.");
  return *service;
}

// binding_ is declared last, so config_ and the parameters built on it exist before load() runs.
Direct3DService::Direct3DService() : binding_(config_, Setting::ParameterIni::instance()) {
  binding_.load();
  try {
    device_ = std::make_unique<GlDevice>(kPlace);
    // The GL queries further down need a context current on this thread.
    device_->current();
    System::Log::info(kPlace, "D3D feature level : 0x%08x", kFeatureLevel);
    System::Log::info(kPlace, "GL renderer : %s (EGL %s platform)", device_->renderer().c_str(),
                      device_->platformName());

    readFormats();
    // One sample at quality 0, whatever multiSampleCount holds.
    defaultSampleDescription = {1, 0};
    checkFeatures();
  } catch (...) {
    // A start that failed writes nothing back.
    config_.freeParameterList();
    // The destructor does not run for a constructor that throws, but the finished members are
    // still destroyed, binding_ first; the list has to be empty by then.
    throw;
  }
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
Direct3DService::~Direct3DService() = default;

GlContext& Direct3DService::context() { return device_->current(); }

bool Direct3DService::threadHasContext() noexcept { return GlDevice::currentIfAny() != nullptr; }

std::shared_ptr<std::atomic<bool>> Direct3DService::threadHeldMark() {
  return GlFence::threadHeldMark();
}

StateCache& Direct3DService::stateCache() { return context().stateCache(); }

void Direct3DService::readFormats() {
  Setting::SettingService* settings = Setting::SettingService::instance();
  // Without a settings service the formats keep their initial values, 10 and 65.
  if (!settings) return;
  System::IniFile& store = settings->system.store;
  namespace Config = Setting::Keys::Config;
  pixelFormat =
      store.getOrCreateValue(settings->system.config, Config::PixelFormat).toInt(kDefaultPixelFormat);
  maskFormat =
      store.getOrCreateValue(settings->system.config, Config::MaskFormat).toInt(kDefaultMaskFormat);
}

void Direct3DService::checkFeatures() {
  // Rasterizer-ordered views are fragment shader interlock here.
  rovsSupported_ = device_->hasGlExtension("GL_ARB_fragment_shader_interlock");
  System::Log::info(kPlace, "D3D ROVsSupported : %d", rovsSupported_ ? 1 : 0);
  if (!rovsSupported_) {
    // Start-up goes on; the 3-D paths that need ordered views may draw wrongly.
    Dialog::showWarning(kPlace, kRovWarning);
  }

  for (int32_t format : reportedFormats()) {
    const PixelFormatInfo& info = *findPixelFormat(format);
    System::Log::info(kPlace, "D3D %s Texture2D Supported : %d", info.name,
                      device_->supportsTextureFormat(info.internalFormat) ? 1 : 0);
  }
  // GL keeps an error flag until it is read, so one left by the queries above would be blamed on a
  // later call.
  Gl::clearErrors();
}

void Direct3DService::setRenderTarget(RenderBuffer& target) {
  const auto view = target.createRenderTargetView();
  context().bindOutputs(*view);
}

void Direct3DService::setRenderTargetAndUnorderedAccess(RenderBuffer& target, uint32_t count,
                                                        const UnorderedAccessView* const* views) {
  const auto view = target.createRenderTargetView();
  // The last argument is the first slot: with a count of 3 the views take slots 1 to 3. `views`
  // must hold at least `count` pointers.
  context().bindOutputs(*view, std::span<const UnorderedAccessView* const>(views, count), 1);
}

void Direct3DService::setRenderTargetBuffer(ResourceBuffer& target) {
  const auto view = target.createRenderTargetView();
  context().bindOutputs(*view);
}

void Direct3DService::unbindRenderTargets() { context().unbindOutputs(); }

void Direct3DService::drawVertexArray(const XYZ_COL (&vertices)[3]) {
  VertexBufferCommon triangle;
  // A strip of n vertices makes n - 2 triangles, so these three make one.
  triangle.setTopology(VertexBufferCommon::kTriangleStrip);
  VertexBufferCommon::create(triangle, vertices, 3, sizeof(XYZ_COL));
  triangle.draw();
}

BuiltinPixelShaders& Direct3DService::builtinPixelShaders() {
  // The lock covers the test and the creation, so two threads cannot both make the set; it does
  // not cover use of the returned reference, which stays valid until the service is destroyed.
  std::lock_guard lock(builtinPixelShadersMutex_);
  if (!builtinPixelShaders_) builtinPixelShaders_ = std::make_unique<BuiltinPixelShaders>();
  return *builtinPixelShaders_;
}

QuadDrawSet& Direct3DService::quadDrawSet() {
  std::lock_guard lock(quadDrawSetMutex_);
  // Made with the mutex held, which is not recursive: QuadDrawSet's constructor must not call
  // quadDrawSet().
  if (!quadDrawSet_) quadDrawSet_ = std::make_unique<QuadDrawSet>();
  return *quadDrawSet_;
}

VertexShader& Direct3DService::quadVertexShader(bool textured) {
  QuadDrawSet& quads = quadDrawSet();
  return textured ? quads.texturedShader() : quads.positionShader();
}

void Direct3DService::finish() { context().finish(); }

}  // namespace Media
