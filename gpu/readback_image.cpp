/*
 * Brings a rendered frame into main memory as 8-bit RGBA by drawing it into an R8G8B8A8 target and
 * reading that target back. Both ways in share convertFrame: fillImage draws into the caller's
 * ReadbackTarget and reads straight into the image, while setImage uses a target and a staging
 * buffer of its own. The image is replaced under the mutex, after the GPU conversion has been
 * issued.
 */
#include "gpu/readback_image.h"

#include <cstring>

#include "gpu/copy_pass.h"
#include "gpu/gl/cpu_access_buffer.h"
#include "gpu/gl/gl_texture.h"
#include "gpu/render_buffer.h"
#include "gpu/resource_buffer.h"

namespace Media {

namespace {

// Draws the frame, resolved when it is multisampled, into the 8-bit target of its size.
void convertFrame(RenderBuffer& frame, RenderBuffer& converted) {
  // Declared outside the branch so that the resolved copy lives until the draw has used its view.
  std::unique_ptr<ResourceBuffer> resolved;
  std::shared_ptr<const ShaderResourceView> input;
  // A multisampled frame's texture is made without SHADER_RESOURCE, so asking it for a shader view
  // would throw.
  if (frame.isMultisampled()) {
    resolved = frame.createResourceBuffer(true);
    input = resolved->createShaderResourceView();
  } else {
    input = frame.createShaderResourceView();
  }
  // The plain copy writes every texel of the target: nothing of an earlier frame is left.
  drawCopy(CopyKind::Plain, *input, *converted.createRenderTargetView());
}

}  // namespace

// Defined here, where RenderBuffer is a complete type, as the unique_ptr member needs.
ReadbackTarget::ReadbackTarget() = default;
ReadbackTarget::~ReadbackTarget() = default;

// A change of either side replaces the target, which leaves references from earlier calls
// dangling.
RenderBuffer& ReadbackTarget::fit(int32_t width, int32_t height) {
  if (!converted_ || converted_->width() != width || converted_->height() != height)
    converted_ = std::make_unique<RenderBuffer>(width, height, DxgiFormat::R8G8B8A8_UNORM);
  return *converted_;
}

ReadbackImage::ReadbackImage() { image_.format = DxgiFormat::R8G8B8A8_UNORM; }

void ReadbackImage::fillImage(RenderBuffer& frame, ReadbackTarget& target) {
  RenderBuffer& converted = target.fit(frame.width(), frame.height());
  convertFrame(frame, converted);
  std::lock_guard lock(mutex_);
  image_.format = DxgiFormat::R8G8B8A8_UNORM;
  image_.allocate(static_cast<uint32_t>(frame.width()), static_cast<uint32_t>(frame.height()), 0);
  // The read-back runs with the mutex held, so a reader would wait for all of it. The pitch and
  // size come from the image, so allocate must come first.
  CpuAccessBuffer::readInto(*converted.texture(), image_.data(), image_.pitch, image_.usedSize());
}

void ReadbackImage::setImage(RenderBuffer& frame) {
  RenderBuffer converted(frame.width(), frame.height(), DxgiFormat::R8G8B8A8_UNORM);
  convertFrame(frame, converted);
  CpuAccessBuffer staging(static_cast<uint32_t>(frame.width()),
                          static_cast<uint32_t>(frame.height()), DxgiFormat::R8G8B8A8_UNORM);
  staging.copyFrom(*converted.texture());
  const auto mapping = staging.map();

  // The slow part, conversion and mapping, is over by now: readers wait only for the allocation
  // and the copy. The image takes the mapping's row pitch, so one memcpy moves all rows.
  std::lock_guard lock(mutex_);
  image_.format = DxgiFormat::R8G8B8A8_UNORM;
  image_.allocate(static_cast<uint32_t>(frame.width()), static_cast<uint32_t>(frame.height()),
                  mapping.rowPitch());
  std::memcpy(image_.data(), mapping.data(), static_cast<std::size_t>(image_.usedSize()));
}

}  // namespace Media
