/*
 * Adapts resource buffers and render buffers to one interface, so that a shader call can bind
 * either kind alike. Targets are set through the device service and views come from the wrapped
 * buffer, while getInputView first takes a copy and stores it in the base class.
 */
#include "gpu/shader/shader_buffer_instance.h"

#include <utility>

#include "gpu/direct3d_service.h"
#include "gpu/render_buffer.h"
#include "gpu/resource_buffer.h"

namespace Media {

// Defined here because destroying inputCopy_ needs the complete ResourceBuffer type, which the
// header only declares.
ShaderBufferInstance::~ShaderBufferInstance() = default;

ShaderResourceBuffer::ShaderResourceBuffer(ResourceBuffer& buffer,
                                           std::shared_ptr<ResourceBuffer> keep)
    : buffer_(buffer), keep_(std::move(keep)) {}

ShaderResourceBuffer::~ShaderResourceBuffer() = default;

void ShaderResourceBuffer::setRenderTarget() {
  Direct3DService::Get().setRenderTargetBuffer(buffer_);
}

std::shared_ptr<const ShaderResourceView> ShaderResourceBuffer::getShaderResourceView() {
  return buffer_.createShaderResourceView();
}

std::shared_ptr<const UnorderedAccessView> ShaderResourceBuffer::getUnorderedAccessView() {
  return buffer_.createUnorderedAccessView();
}

std::shared_ptr<const ShaderResourceView> ShaderResourceBuffer::getInputView() {
  // Each call takes a fresh copy and destroys the previous one, so call this before drawing into
  // the image, and once per draw.
  inputCopy_ = buffer_.clone();
  return inputCopy_->createShaderResourceView();
}

ShaderRenderBuffer::ShaderRenderBuffer(RenderBuffer& buffer) : buffer_(buffer) {}

ShaderRenderBuffer::~ShaderRenderBuffer() = default;

void ShaderRenderBuffer::setRenderTarget() { Direct3DService::Get().setRenderTarget(buffer_); }

std::shared_ptr<const ShaderResourceView> ShaderRenderBuffer::getShaderResourceView() {
  return buffer_.createShaderResourceView();
}

std::shared_ptr<const UnorderedAccessView> ShaderRenderBuffer::getUnorderedAccessView() {
  return buffer_.createUnorderedAccessView();
}

std::shared_ptr<const ShaderResourceView> ShaderRenderBuffer::getInputView() {
  // The copy of a render buffer is a ResourceBuffer, which is why both wrappers can share the one
  // inputCopy_ member.
  inputCopy_ = buffer_.createResourceBuffer(true);
  return inputCopy_->createShaderResourceView();
}

}  // namespace Media
