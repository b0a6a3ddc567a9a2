#include "gpu/gl/gl_context.h"

#include <algorithm>
#include <exception>

#include "gpu/gl/gl_device.h"
#include "gpu/gl/gl_error.h"
#include "gpu/gl/gl_fence.h"
#include "gpu/gl/gl_pipeline_state.h"
#include "gpu/gl/gl_texture.h"
#include "system/log.h"
#include "system/page_block.h"

namespace Media {
namespace {

constexpr const char* kGlContextPlace = "Media::GlContext::GlContext";

template <class T>
void forgetEntry(std::atomic<T*>& entry, const void* object) {
  T* expected = entry.load();
  if (expected == object) entry.compare_exchange_strong(expected, nullptr);
}

// The states bound for a null state: blending off, solid fill without culling.
const BlendState& defaultBlendState() {
  static const BlendState state{BlendDescription{}};
  return state;
}
const RasterizerState& defaultRasterizerState() {
  static const RasterizerState state{RasterizerDescription{}};
  return state;
}

}  // namespace

void StateCache::forget(const void* object) {
  if (!object) return;
  forgetEntry(vertexShader, object);
  forgetEntry(pixelShader, object);
  forgetEntry(computeShader, object);
  forgetEntry(blendState, object);
  forgetEntry(rasterizerState, object);
  forgetEntry(samplerState, object);
  forgetEntry(vertexProgram, object);
  forgetEntry(pixelProgram, object);
  forgetEntry(computeProgram, object);
}

void StateCache::clear() {
  vertexShader = nullptr;
  pixelShader = nullptr;
  pixelShaderForMask = false;
  computeShader = nullptr;
  blendState = nullptr;
  rasterizerState = nullptr;
  samplerState = nullptr;
  vertexProgram = nullptr;
  pixelProgram = nullptr;
  computeProgram = nullptr;
}

GlContext::GlContext(EGLDisplay display, EGLContext handle, uint64_t id)
    : display_(display), handle_(handle), id_(id) {
  Gl::clearErrors();
  // The conventions of the program's pictures: the first row in memory is the top, y = +1
  // in normalised coordinates, depth from 0 to 1, clockwise triangles face front.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glFrontFace(GL_CW);
  // Colours are written as computed: 8-bit targets are not dithered.
  glDisable(GL_DITHER);

  GLuint framebuffers[3] = {0, 0, 0};
  glCreateFramebuffers(3, framebuffers);
  drawFramebuffer_ = framebuffers[0];
  scratchReadFramebuffer_ = framebuffers[1];
  scratchDrawFramebuffer_ = framebuffers[2];
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
  glNamedFramebufferDrawBuffer(drawFramebuffer_, GL_COLOR_ATTACHMENT0);
  glCreateVertexArrays(1, &emptyVertexArray_);
  glBindVertexArray(emptyVertexArray_);
  glCreateProgramPipelines(1, &programPipeline_);
  glBindProgramPipeline(programPipeline_);
  // Its stages hold nothing yet and it has no copy of any program: no deletion before now
  // concerns it.
  if (GlDevice* device = GlDevice::live()) {
    for (uint64_t& boundAt : stageBoundAt_) boundAt = device->programsDeleted();
    deletionsRefreshed_ = device->programDeletionsStarted();
  }
  Gl::checkError("glCreateFramebuffers", kGlContextPlace);
}

GlContext::~GlContext() {
  GlFence::settlePending(*this);
  // Its framebuffers, vertex arrays and pipelines go with it, and with them the last hold of
  // any program deleted while it was bound here: counted for the other contexts.
  GlDevice* device = GlDevice::live();
  bool mayRelease = false;
  if (device)
    for (const uint64_t boundAt : stageBoundAt_)
      mayRelease = mayRelease || boundAt != device->programsDeleted();
  if (mayRelease) device->programReleaseStarts();
  locals_.clear();
  eglDestroyContext(display_, handle_);
  if (mayRelease) device->programReleaseEnds();
}

void GlContext::useStage(int stage, GLbitfield bit, GLuint program) {
  GlDevice* device = GlDevice::live();
  const uint64_t deleted = device ? device->programsDeleted() : 0;
  const bool mayRelease = device && deleted != stageBoundAt_[stage];
  if (mayRelease) device->programReleaseStarts();
  glUseProgramStages(programPipeline_, bit, program);
  stageBoundAt_[stage] = deleted;
  if (!mayRelease) return;
  // The draw and dispatch state still refer to the program drawn and dispatched with last.
  emptyWork(1, false, "Media::GlContext::useStage");
  device->programReleaseEnds();
}

void GlContext::useVertexProgram(const void* key, GLuint program) {
  if (cache_.vertexShader.load(std::memory_order_relaxed) == key) return;
  useStage(0, GL_VERTEX_SHADER_BIT, program);
  cache_.vertexShader.store(key, std::memory_order_relaxed);
}

void GlContext::usePixelProgram(const void* key, GLuint program, bool forMask) {
  if (cache_.pixelShader.load(std::memory_order_relaxed) == key &&
      cache_.pixelShaderForMask.load(std::memory_order_relaxed) == forMask)
    return;
  useStage(1, GL_FRAGMENT_SHADER_BIT, program);
  cache_.pixelShader.store(key, std::memory_order_relaxed);
  cache_.pixelShaderForMask.store(forMask, std::memory_order_relaxed);
}

void GlContext::useComputeProgram(const void* key, GLuint program) {
  if (cache_.computeShader.load(std::memory_order_relaxed) == key) return;
  useStage(2, GL_COMPUTE_SHADER_BIT, program);
  cache_.computeShader.store(key, std::memory_order_relaxed);
}

void GlContext::bindBlendState(const BlendState* state, const float* blendFactor) {
  const BlendState& bound = state ? *state : defaultBlendState();
  if (!blendFactor && cache_.blendState.load(std::memory_order_relaxed) == &bound &&
      blendAppliedForMask_ == alphaOnlyTarget_)
    return;
  bound.apply(blendFactor, alphaOnlyTarget_);
  blendAppliedForMask_ = alphaOnlyTarget_;
  blendHasFactor_ = blendFactor != nullptr;
  if (blendFactor) std::copy(blendFactor, blendFactor + 4, blendFactor_);
  cache_.blendState.store(&bound, std::memory_order_relaxed);
}

void GlContext::bindRasterizerState(const RasterizerState* state) {
  const RasterizerState& bound = state ? *state : defaultRasterizerState();
  if (cache_.rasterizerState.load(std::memory_order_relaxed) == &bound) return;
  bound.apply();
  cache_.rasterizerState.store(&bound, std::memory_order_relaxed);
}

void GlContext::finish() { glFinish(); }

void GlContext::releaseDriverHolds() noexcept {
  // Enough queues for the work a filter's bands leave in flight, measured: two draws let go
  // of everything a loop of large filters had kept.
  constexpr int kDraws = 4;
  emptyWork(kDraws, true, "Media::GlContext::releaseDriverHolds");
}

void GlContext::refreshShadersAfterDeletions() noexcept {
  GlDevice* device = GlDevice::live();
  if (!device || device->programDeletionsStarted() == deletionsRefreshed_) return;
  // Deletions done before the flush have let go of their copies by its end; one still under
  // way may let go of its copy at a later flush, and is refreshed for then.
  const uint64_t done = device->programDeletionsDone();
  glFlush();
  if (emptyWork(1, false, "Media::GlContext::refreshShadersAfterDeletions"))
    deletionsRefreshed_ = done;
}

bool GlContext::emptyWork(int count, bool flushEach, const char* place) noexcept {
  GlDevice* device = GlDevice::live();
  if (!device) return false;
  try {
    if (holdPipelines_[1] == 0) {
      const GlDevice::EmptyPrograms sets[2] = {device->emptyDrawPrograms(place, 0),
                                               device->emptyDrawPrograms(place, 1)};
      glCreateFramebuffers(1, &holdFramebuffer_);
      glNamedFramebufferParameteri(holdFramebuffer_, GL_FRAMEBUFFER_DEFAULT_WIDTH, 1);
      glNamedFramebufferParameteri(holdFramebuffer_, GL_FRAMEBUFFER_DEFAULT_HEIGHT, 1);
      glCreateProgramPipelines(2, holdPipelines_);
      for (int set = 0; set < 2; ++set) {
        glUseProgramStages(holdPipelines_[set], GL_VERTEX_SHADER_BIT, sets[set].vertex);
        glUseProgramStages(holdPipelines_[set], GL_FRAGMENT_SHADER_BIT, sets[set].pixel);
        glUseProgramStages(holdPipelines_[set], GL_COMPUTE_SHADER_BIT, sets[set].compute);
      }
    }
  } catch (const std::exception& failure) {
    System::Log::warn(place, "%s", failure.what());
    return false;
  }
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLint vertexArray = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  const GLboolean cull = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, holdFramebuffer_);
  glBindVertexArray(emptyVertexArray_);
  glViewport(0, 0, 1, 1);
  for (int i = 0; i < count; ++i) {
    lastHoldDraw_ ^= 1;
    glBindProgramPipeline(holdPipelines_[lastHoldDraw_]);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (flushEach) glFlush();
  }
  // The compute stage keeps the images and textures of its last dispatch (a filter's
  // compute passes) as the draws keep theirs.
  for (int i = 0; i < count; ++i) {
    lastHoldDispatch_ ^= 1;
    glBindProgramPipeline(holdPipelines_[lastHoldDispatch_]);
    glDispatchCompute(1, 1, 1);
    if (flushEach) glFlush();
  }
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glBindVertexArray(static_cast<GLuint>(vertexArray));
  glBindProgramPipeline(programPipeline_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  if (cull) glEnable(GL_CULL_FACE);
  return true;
}

void GlContext::releasePendingDriverHolds() noexcept {
  if (!driverHoldsPending_) return;
  driverHoldsPending_ = false;
  glFinish();
  releaseDriverHolds();
  glFinish();
  System::trimHeap(System::HeapTop::GiveBack);
}

void GlContext::bindPixelSampler0(const SamplerState* sampler) {
  if (sampler && cache_.samplerState.load(std::memory_order_relaxed) == sampler) return;
  if (sampler)
    bindSampler(*sampler, 0);
  else
    glBindSampler(0, 0);
  cache_.samplerState.store(sampler, std::memory_order_relaxed);
}

void GlContext::bindOutputs(const RenderTargetView& target,
                            std::span<const UnorderedAccessView* const> unorderedViews,
                            GLuint firstUnorderedSlot) {
  unbindOutputs();
  const auto& texture = target.texture();
  texture->waitReady();
  // The same live texture is still attached: its name is still that texture's.
  if (attached_.lock() != texture) {
    glNamedFramebufferTexture(drawFramebuffer_, GL_COLOR_ATTACHMENT0, texture->name(), 0);
    attached_ = texture;
  }
  targetWidth_ = texture->texelWidth();
  targetHeight_ = texture->height();
  glViewport(0, 0, static_cast<GLsizei>(targetWidth_), static_cast<GLsizei>(targetHeight_));
  glDepthRangef(0.0f, 1.0f);
  outputs_.push_back(texture);
  alphaOnlyTarget_ = texture->info().alphaOnly;
  // A state bound before the target was bound for the other kind of target: bound again.
  // The cache names only live states (a state leaves it when destroyed).
  if (const void* blend = cache_.blendState.load(std::memory_order_relaxed);
      blend && blendAppliedForMask_ != alphaOnlyTarget_) {
    static_cast<const BlendState*>(blend)->apply(blendHasFactor_ ? blendFactor_ : nullptr,
                                                 alphaOnlyTarget_);
    blendAppliedForMask_ = alphaOnlyTarget_;
  }
  firstImageUnit_ = firstUnorderedSlot;
  boundImageUnits_ = 0;
  for (const UnorderedAccessView* view : unorderedViews) {
    const GLuint unit = firstUnorderedSlot + boundImageUnits_++;
    if (!view) continue;
    bindImageUnit(*view, unit);
    outputs_.push_back(view->texture());
  }
}

void GlContext::unbindOutputs() {
  if (outputs_.empty()) return;
  // The target stays attached (the framebuffer is this context's alone, and no draw goes to
  // it before the next bindOutputs), unless images were bound with it.
  if (boundImageUnits_ > 0) {
    glNamedFramebufferTexture(drawFramebuffer_, GL_COLOR_ATTACHMENT0, 0, 0);
    attached_.reset();
    for (GLuint i = 0; i < boundImageUnits_; ++i)
      glBindImageTexture(firstImageUnit_ + i, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R8);
    // Image stores become visible to the reads that follow in this context.
    glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT |
                    GL_FRAMEBUFFER_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT |
                    GL_PIXEL_BUFFER_BARRIER_BIT);
    boundImageUnits_ = 0;
  }
  std::shared_ptr<GlFence> fence = GlFence::insert();
  for (auto& texture : outputs_) texture->markWritten(fence);
  outputs_.clear();
}

bool GlContext::isRenderable(const GpuTexture& texture) {
  glNamedFramebufferTexture(scratchDrawFramebuffer_, GL_COLOR_ATTACHMENT0, texture.name(), 0);
  const GLenum status =
      glCheckNamedFramebufferStatus(scratchDrawFramebuffer_, GL_DRAW_FRAMEBUFFER);
  glNamedFramebufferTexture(scratchDrawFramebuffer_, GL_COLOR_ATTACHMENT0, 0, 0);
  return status == GL_FRAMEBUFFER_COMPLETE;
}

ContextLocal& GlContext::local(const void* key,
                               const std::function<std::unique_ptr<ContextLocal>()>& make) {
  auto found = locals_.find(key);
  if (found != locals_.end()) return *found->second;
  return *locals_.emplace(key, make()).first->second;
}

}  // namespace Media
