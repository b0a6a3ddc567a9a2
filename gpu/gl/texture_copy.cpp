/*
 * Copies, resolves and clears textures on the GPU, without passing pixels through main memory. The
 * functions share one order: make sure a device is there, wait for earlier writers of the textures
 * involved, issue the GL command, check for errors, then publish the write on the target. The work
 * is announced to DeviceWork by its texel count before the command, and a refusal means the
 * command is not issued.
 */
#include "gpu/texture_copy.h"

#include <algorithm>
#include <string>

#include "gpu/device_work.h"
#include "gpu/gl/gl_device.h"
#include "gpu/gl/gl_error.h"
#include "gpu/gl/gl_texture.h"
#include "system/log.h"

namespace Media {

bool copyTextureRegion(GpuTexture& target, uint32_t x, uint32_t y, GpuTexture& source,
                       uint32_t sourceX, uint32_t sourceY, uint32_t width, uint32_t height,
                       std::string_view place) {
  if (target.format() != source.format() || target.sampleCount() != source.sampleCount()) {
    System::Log::warn(std::string(place).c_str(),
                      "copy between different formats skipped (%d -> %d)", source.format(),
                      target.format());
    return false;
  }
  // Both origins must lie inside their textures before the clipping below, whose unsigned
  // subtractions would otherwise wrap to huge sizes.
  if (x >= target.texelWidth() || y >= target.height() || sourceX >= source.texelWidth() ||
      sourceY >= source.height())
    return false;
  // Clips to what both textures can hold: 64 columns asked for at x = 90 of a 100-texel target
  // become 10. After the origin checks, only a request of 0 can give 0 here.
  width = std::min({width, target.texelWidth() - x, source.texelWidth() - sourceX});
  height = std::min({height, target.height() - y, source.height() - sourceY});
  if (width == 0 || height == 0) return false;

  GlDevice::require(place);
  if (!DeviceWork::admit({uint64_t{width} * height, 0, 0})) return false;
  source.waitReady();
  target.waitReady();
  Gl::clearErrors();
  glCopyImageSubData(source.name(), source.target(), 0, static_cast<GLint>(sourceX),
                     static_cast<GLint>(sourceY), 0, target.name(), target.target(), 0,
                     static_cast<GLint>(x), static_cast<GLint>(y), 0, static_cast<GLsizei>(width),
                     static_cast<GLsizei>(height), 1);
  Gl::checkError("glCopyImageSubData", place);
  target.markWritten();
  return true;
}

// Asks for the source's full size and leaves the clipping to copyTextureRegion: a smaller target
// takes the top-left part, and a larger one keeps its remaining texels.
bool copyTexture(GpuTexture& target, GpuTexture& source, std::string_view place) {
  return copyTextureRegion(target, 0, 0, source, 0, 0, source.texelWidth(), source.height(),
                           place);
}

void resolveTexture(GpuTexture& target, GpuTexture& source, std::string_view place) {
  GlContext& context = GlDevice::require(place).current();
  source.waitReady();
  target.waitReady();
  Gl::clearErrors();
  const GLuint read = context.scratchReadFramebuffer();
  const GLuint draw = context.scratchDrawFramebuffer();
  glNamedFramebufferTexture(read, GL_COLOR_ATTACHMENT0, source.name(), 0);
  glNamedFramebufferTexture(draw, GL_COLOR_ATTACHMENT0, target.name(), 0);
  // The common size serves as both rectangles, because a blit from a multisampled framebuffer may
  // not scale.
  const auto width = static_cast<GLint>(std::min(source.texelWidth(), target.texelWidth()));
  const auto height = static_cast<GLint>(std::min(source.height(), target.height()));
  if (!DeviceWork::admit({uint64_t(width) * uint64_t(height), 0, 0})) return;
  glBlitNamedFramebuffer(read, draw, 0, 0, width, height, 0, 0, width, height,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // A texture deleted while still attached to these framebuffers would keep its storage until it
  // is detached.
  glNamedFramebufferTexture(read, GL_COLOR_ATTACHMENT0, 0, 0);
  glNamedFramebufferTexture(draw, GL_COLOR_ATTACHMENT0, 0, 0);
  Gl::checkError("glBlitNamedFramebuffer", place);
  target.markWritten();
}

void clearTexture(GpuTexture& target, const float color[4], std::string_view place) {
  GlDevice::require(place);
  if (!DeviceWork::admit({uint64_t{target.texelWidth()} * target.height(), 0, 0})) return;
  target.waitReady();
  Gl::clearErrors();
  // A mask keeps its single channel in red: it takes the alpha of the colour.
  const float mask[4] = {color[3], 0.0f, 0.0f, 0.0f};
  // The whole level is cleared without a framebuffer, and GL converts the floats to the internal
  // format. The colour (0.2, 0.4, 0.6, 0.8) reaches a mask as (0.8, 0, 0, 0).
  glClearTexImage(target.name(), 0, GL_RGBA, GL_FLOAT, target.info().alphaOnly ? mask : color);
  Gl::checkError("glClearTexImage", place);
  target.markWritten();
}

}  // namespace Media
