#pragma once
// The graphics device: one EGL display with an OpenGL 4.5 core context per thread, all in
// one share group.
//
// The display is Mesa's surfaceless platform when it gives a 4.5 core context, else the
// first device of the EGL device platform that does, so the same program runs on a desktop
// GPU and on a machine with the software rasteriser only. No surface is ever made: every
// picture is drawn into textures.
//
// A share-group root context is made at creation; each thread that touches the GPU gets a
// context of its own sharing with it, made current once, on its first use, and kept current
// until the thread ends (its context is then destroyed) or the device goes (every context is
// destroyed with it). The thread that made the device takes the root itself as its context
// (a software rasteriser's context holds a few megabytes), and the root outlives that
// thread: it is only released when the thread ends.
#include <epoxy/egl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "gpu/gl/gl_context.h"

namespace Media {

class GlProgram;

class GlDevice {
 public:
  enum class Platform { Surfaceless, Device };

  // Opens the display and the root context; failures throw at `place` naming the call
  // that failed ("eglGetPlatformDisplayEXT", "eglInitialize", "eglCreateContext"). With
  // `only` set, just that platform is tried.
  explicit GlDevice(std::string_view place, std::optional<Platform> only = std::nullopt);
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;
  ~GlDevice();

  // The calling thread's context, created and made current on the first call.
  GlContext& current();

  uint64_t id() const { return id_; }
  Platform platform() const { return platform_; }
  const char* platformName() const;
  EGLDisplay display() const { return display_; }
  int glMajorVersion() const { return major_; }
  int glMinorVersion() const { return minor_; }
  const std::string& renderer() const { return renderer_; }
  // Contexts alive (threads that used the device and still run).
  std::size_t contextCount() const;

  // Whether the device's GL has the extension.
  bool hasGlExtension(const char* name) const;
  // Whether textures of the internal format can be made.
  bool supportsTextureFormat(GLenum internalFormat) const;
  // The largest width and height of a texture the device makes (at least 16384 on OpenGL 4.5).
  int maxTextureSize() const { return maxTextureSize_; }
  // Whether the device could hold a texture of this size and format now, asked without
  // making it (the format's transfer layout passed as uploads give it). Needs the calling
  // thread's context current (require()).
  bool canMakeTexture(uint32_t width, uint32_t height, GLenum internalFormat,
                      GLenum transferFormat, GLenum transferType) const;

  // Clears every context's state cache of the object.
  void forgetCachedObject(const void* object);

  // Programs deleted on the device, counted as each deletion starts and once it is done
  // (see GlContext::refreshShadersAfterDeletions).
  void programDeletionStarts() noexcept {
    programsDeleted_.fetch_add(1);
    programDeletionsStarted_.fetch_add(1);
  }
  void programDeletionEnds() noexcept { programDeletionsDone_.fetch_add(1); }
  // A context that may let go of the last hold of a program deleted while it had it bound
  // (the driver lets go of a program only then): counted for the other contexts as a
  // deletion, without counting in programsDeleted.
  void programReleaseStarts() noexcept { programDeletionsStarted_.fetch_add(1); }
  void programReleaseEnds() noexcept { programDeletionsDone_.fetch_add(1); }
  // The programs deleted through Object::reset so far.
  uint64_t programsDeleted() const noexcept { return programsDeleted_.load(); }
  uint64_t programDeletionsStarted() const noexcept { return programDeletionsStarted_.load(); }
  uint64_t programDeletionsDone() const noexcept { return programDeletionsDone_.load(); }

  // The vertex, pixel and compute programs of GlContext::releaseDriverHolds's draws and
  // dispatches, made on the first call (a failure to make them throws at `place`). Two sets
  // alike, `set` 0 or 1, whose programs differ: a context takes turns with them (see
  // GlContext::emptyWork).
  struct EmptyPrograms {
    GLuint vertex;
    GLuint pixel;
    GLuint compute;
  };
  EmptyPrograms emptyDrawPrograms(std::string_view place, int set);

  // The device that exists now, or null.
  static GlDevice* live();
  // The calling thread's context of the live device if it has one; never makes one.
  static GlContext* currentIfAny() noexcept;
  // The device that exists now, with the calling thread's context current; without one,
  // throws "graphics device not created." at `place`.
  static GlDevice& require(std::string_view place);
  // Makes the calling thread's context of the device `deviceId` current; false when that
  // device is gone (its objects went with it) or no context can be had. For destructors
  // of GPU objects: it never throws.
  static bool bindLive(uint64_t deviceId) noexcept;

 private:
  struct Failure {
    int stage = -1;
    const char* call = "eglGetPlatformDisplayEXT";
    EGLint error = EGL_SUCCESS;
  };
  friend struct GlThreadBinding;

  bool tryDisplay(EGLDisplay display, Platform platform, Failure& failure);
  std::unique_ptr<GlContext> createContext(std::string_view place);
  // The root as the calling thread's context, when this thread made the device and the
  // root is still free; else null.
  std::unique_ptr<GlContext> takeRoot(std::string_view place);
  void destroyThreadContext(GlContext* context);

  uint64_t id_;
  std::atomic<uint64_t> programsDeleted_{0};
  std::atomic<uint64_t> programDeletionsStarted_{0};
  std::atomic<uint64_t> programDeletionsDone_{0};
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLConfig config_ = nullptr;
  EGLContext root_ = EGL_NO_CONTEXT;
  Platform platform_ = Platform::Surfaceless;
  int major_ = 0;
  int minor_ = 0;
  int maxTextureSize_ = 0;
  std::string renderer_;

  std::thread::id creator_ = std::this_thread::get_id();

  mutable std::mutex mutex_;  // guards contexts_ and the root's state below
  std::vector<std::unique_ptr<GlContext>> contexts_;
  // The root once a thread took it: one of contexts_, which then owns it; it stays in
  // contexts_ when that thread ends (rootReleased_), for the share group to live on.
  GlContext* rootContext_ = nullptr;
  bool rootReleased_ = false;

  std::mutex emptyDrawMutex_;  // guards the programs below
  std::unique_ptr<GlProgram> emptyDrawVertex_[2];
  std::unique_ptr<GlProgram> emptyDrawPixel_[2];
  std::unique_ptr<GlProgram> emptyCompute_[2];
};

}  // namespace Media
