/*
 * Loads the shaders and buffers of the 3-D path into one set and publishes its address in liveSet
 * as the constructor's last step, so another thread's Get() finds either no set or a fully loaded
 * one. Shader3dSetBuild runs that constructor on its own thread and registers itself in
 * pendingBuild beforehand, which lets Get() fall back to waiting for it. Within a build, mutex_
 * guards the flags and the result, and changed_ wakes both the thread waiting to start and the
 * callers waiting for the set.
 */
#include "gpu/resource/shader_3d_set.h"

#include <pthread.h>

#include <atomic>

#include "gpu/shader/builtin_shader_code.h"
#include "system/exception.h"
#include "system/log.h"

namespace Resource {
namespace {

// Neither pointer owns its object; constructors and destructors keep them up to date.
std::atomic<Shader3dSet*> liveSet{nullptr};
// The build that has not handed its set over yet, for Get() to wait on.
std::atomic<Shader3dSetBuild*> pendingBuild{nullptr};

// The code of each shader, and the order they are loaded in: each vertex shader with the
// pixel shader it is drawn with, then the full-target passes.
struct PixelLoad {
  std::size_t entry;
  const char* name;
};
struct VertexLoad {
  std::size_t index;
  const char* name;
};
struct LoadStep {
  // Null where the pixel shader loads without a vertex shader.
  const VertexLoad* vertex;
  const PixelLoad* pixel;
};

constexpr VertexLoad kVertexShaders[] = {
    {Shader3dSet::VS_FLAT_UV, "object_flat_uv_vs"},
    {Shader3dSet::VS_DEPTH_UV, "object_depth_uv_vs"},
    {Shader3dSet::VS_NORMAL_UV, "object_normal_uv_vs"},
    {Shader3dSet::VS_FLAT_COLOR, "object_flat_color_vs"},
    {Shader3dSet::VS_DEPTH_COLOR, "object_depth_color_vs"},
    {Shader3dSet::VS_NORMAL_COLOR, "object_normal_color_vs"},
    {Shader3dSet::VS_FULL_TARGET, "object_full_target_vs"},
};
// Rows are not in entry order: FLAT_COLOR is row 3 but entry 31, so it is stored in slot 31 - 26 =
// 5.
constexpr PixelLoad kPixelShaders[] = {
    {Shader3dSet::FLAT_UV, "object_flat_uv_ps"},
    {Shader3dSet::DEPTH_UV, "object_depth_uv_ps"},
    {Shader3dSet::NORMAL_UV, "object_normal_uv_ps"},
    {Shader3dSet::FLAT_COLOR, "object_flat_color_ps"},
    {Shader3dSet::DEPTH_COLOR, "object_depth_color_ps"},
    {Shader3dSet::NORMAL_COLOR, "object_normal_color_ps"},
    {Shader3dSet::LIGHTING, "lighting_ps"},
    {Shader3dSet::TRANSPARENT_RESOLVE, "transparent_resolve_ps"},
};
// The subscripts are table rows, not entries, so inserting a row in the middle of a table shifts
// the pairs here. A table row that no step names is never loaded.
constexpr LoadStep kLoadOrder[] = {
    {&kVertexShaders[0], &kPixelShaders[0]}, {&kVertexShaders[1], &kPixelShaders[1]},
    {&kVertexShaders[2], &kPixelShaders[2]}, {&kVertexShaders[3], &kPixelShaders[3]},
    {&kVertexShaders[4], &kPixelShaders[4]}, {&kVertexShaders[5], &kPixelShaders[5]},
    {nullptr, &kPixelShaders[6]},            {&kVertexShaders[6], &kPixelShaders[7]},
};

}  // namespace

Shader3dSet::Shader3dSet() {
  constexpr const char* kPlace = "Resource::Shader3dSet::Shader3dSet";
  // Fails early, before any loading; two constructors running together can both pass, and the
  // exchange at the end decides between them.
  if (liveSet.load() != nullptr)
    throw System::makeException(kPlace, "another 3-D shader set already exists.");
  vertexListQuad_.allocateCpuCopy(4, kQuadStride);
  vertexListNormalQuad_.allocateCpuCopy(4, kNormalQuadStride);
  Media::ConstantBufferCommon::create(constantBuffer_, &constants_, sizeof(constants_));
  for (const LoadStep& step : kLoadOrder) {
    if (step.vertex) {
      const Media::BuiltinShaderCode& code = Media::findBuiltinShaderCode(step.vertex->name);
      vertexShaders_[step.vertex->index].loadFromMemory(code.code, code.size);
    }
    const Media::BuiltinShaderCode& code = Media::findBuiltinShaderCode(step.pixel->name);
    pixelShaders_[step.pixel->entry - kFirstPixelEntry].loadFromMemory(code.code, code.size);
  }
  // These four variants have no entry number, so pixelShader() cannot return them and each has a
  // member and accessor of its own.
  const Media::BuiltinShaderCode& single = Media::findBuiltinShaderCode("object_flat_uv_single_ps");
  flatUvSingleSample_.loadFromMemory(single.code, single.size);
  const Media::BuiltinShaderCode& small = Media::findBuiltinShaderCode("object_flat_uv_small_ps");
  flatUvSmallFootprint_.loadFromMemory(small.code, small.size);
  const Media::BuiltinShaderCode& pairs = Media::findBuiltinShaderCode("object_flat_packed_pair_ps");
  flatPackedPairs_.loadFromMemory(pairs.code, pairs.size);
  const Media::BuiltinShaderCode& nearest =
      Media::findBuiltinShaderCode("object_flat_packed_pair_nearest_ps");
  flatPackedPairsNearest_.loadFromMemory(nearest.code, nearest.size);
  // A constructor that throws here never runs its destructor, so the winner's pointer stays in
  // place while this set's members are released.
  Shader3dSet* expected = nullptr;
  if (!liveSet.compare_exchange_strong(expected, this))
    throw System::makeException(kPlace, "another 3-D shader set already exists.");
}

Shader3dSet::~Shader3dSet() {
  Shader3dSet* self = this;
  // Runs before the members are destroyed, so Get() stops handing out the set while its shaders
  // still exist.
  liveSet.compare_exchange_strong(self, nullptr);
}

Shader3dSet& Shader3dSet::Get() {
  if (Shader3dSet* set = liveSet.load()) return *set;
  // A failed build stays registered until it is destroyed, so later calls arrive here too and get
  // its exception.
  if (Shader3dSetBuild* build = pendingBuild.load()) return build->get();
  throw System::makeException("Resource::Shader3dSet::Get", "the 3-D shader set has not been created.");
}

Media::PixelShader& Shader3dSet::pixelShader(std::size_t entry) {
  // The lower bound is tested first because the subtraction below would wrap for an entry under
  // 26. Entry 29 gives slot 3.
  if (entry < kFirstPixelEntry || entry >= kFirstPixelEntry + kPixelShaderCount)
    throw System::makeException("Resource::Shader3dSet::pixelShader", "no such 3-D pixel shader.");
  return pixelShaders_[entry - kFirstPixelEntry];
}

Media::VertexShader& Shader3dSet::vertexShader(std::size_t index) {
  if (index >= kVertexShaderCount)
    throw System::makeException("Resource::Shader3dSet::vertexShader", "no such 3-D vertex shader.");
  return vertexShaders_[index];
}

Shader3dSetBuild::Shader3dSetBuild(std::chrono::milliseconds delay) {
  Shader3dSetBuild* expected = nullptr;
  // Registered before the thread starts, so Get() can find the build as soon as there is one.
  if (!pendingBuild.compare_exchange_strong(expected, this))
    throw System::makeException("Resource::Shader3dSetBuild::Shader3dSetBuild",
                                "another 3-D shader set already exists.");
  try {
    thread_ = std::thread([this, delay] { build(delay); });
  } catch (...) {
    // The destructor does not run when a constructor throws, so without this the pointer would
    // outlive the object.
    pendingBuild.store(nullptr);
    throw;
  }
}

Shader3dSetBuild::~Shader3dSetBuild() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex so that the thread cannot miss it between testing its condition and
    // going to sleep.
    ending_ = true;
  }
  changed_.notify_all();
  // Once loading has begun ending_ is not looked at again, so this waits for the whole load. After
  // it nothing else writes set_, which can then be destroyed.
  thread_.join();
  Shader3dSetBuild* self = this;
  pendingBuild.compare_exchange_strong(self, nullptr);
  set_.reset();
}

void Shader3dSetBuild::release() {
  {
    const std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

void Shader3dSetBuild::build(std::chrono::milliseconds delay) {
  pthread_setname_np(pthread_self(), "Shader3dSet");
  {
    std::unique_lock lock(mutex_);
    // The result is ignored because a timeout and a release both mean start; only ending_ needs
    // telling apart.
    changed_.wait_for(lock, delay, [this] { return released_ || ending_; });
    // Ended before anyone needed the set: nothing to build.
    if (ending_) {
      // Recorded as a failure with done_ set, so a caller already waiting in get() wakes with an
      // exception instead of sleeping on.
      failure_ = std::make_exception_ptr(System::makeException(
          "Resource::Shader3dSetBuild::build", "the 3-D shader set has not been created."));
      done_ = true;
      changed_.notify_all();
      return;
    }
  }
  // Built without the lock, so release(), get() and the destructor can take the mutex during the
  // long load.
  std::unique_ptr<Shader3dSet> set;
  std::exception_ptr failure;
  try {
    set = std::make_unique<Shader3dSet>();
  } catch (const std::exception& exception) {
    System::Log::error("Resource::Shader3dSetBuild::build", "3-D shader set not built.\n%s",
                       exception.what());
    failure = std::current_exception();
  } catch (...) {
    // Kept for get() to rethrow, since an exception leaving the thread's function would terminate
    // the program.
    failure = std::current_exception();
  }
  {
    const std::lock_guard lock(mutex_);
    // Result and done_ change under one lock, so whoever sees done_ also sees the set or the
    // failure.
    set_ = std::move(set);
    failure_ = failure;
    done_ = true;
  }
  changed_.notify_all();
}

Shader3dSet& Shader3dSetBuild::get() {
  std::unique_lock lock(mutex_);
  // Skips what is left of the delay. The wait then gives up the mutex, which the build thread
  // needs to store its result.
  released_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return done_; });
  if (failure_) std::rethrow_exception(failure_);
  return *set_;
}

}  // namespace Resource
