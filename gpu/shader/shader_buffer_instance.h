#pragma once
// One image bound to a script's shader for one call: a resource buffer (the object image, a
// named buffer) or a render buffer (the frame). The wrapper gives the views the call binds
// and, for an image that is both drawn into and read, a copy taken before the draw, so that
// the shader reads the image as it was rather than a half-written target.
//
// A wrapper does not own its image unless it is handed a share of it; the image must outlive
// the wrapper either way. The input copy lives as long as the wrapper.
#include <memory>

namespace Media {

class RenderBuffer;
class ResourceBuffer;
class ShaderResourceView;
class UnorderedAccessView;

class ShaderBufferInstance {
 public:
  virtual ~ShaderBufferInstance();
  ShaderBufferInstance(const ShaderBufferInstance&) = delete;
  ShaderBufferInstance& operator=(const ShaderBufferInstance&) = delete;

  // Makes the image the only render target, with a viewport of its size.
  virtual void setRenderTarget() = 0;
  // The image's views, made on first request.
  virtual std::shared_ptr<const ShaderResourceView> getShaderResourceView() = 0;
  virtual std::shared_ptr<const UnorderedAccessView> getUnorderedAccessView() = 0;
  // A view of a copy of the image made now (single-sampled), kept as the input copy.
  virtual std::shared_ptr<const ShaderResourceView> getInputView() = 0;
  // The wrapped image, for telling whether two wrappers bind the same one.
  virtual const void* getBuffer() const = 0;


 protected:
  ShaderBufferInstance() = default;

  std::unique_ptr<ResourceBuffer> inputCopy_;
};

class ShaderResourceBuffer final : public ShaderBufferInstance {
 public:
  // `keep` (optional) holds the image for the wrapper's life.
  explicit ShaderResourceBuffer(ResourceBuffer& buffer, std::shared_ptr<ResourceBuffer> keep = {});
  ~ShaderResourceBuffer() override;

  void setRenderTarget() override;
  std::shared_ptr<const ShaderResourceView> getShaderResourceView() override;
  std::shared_ptr<const UnorderedAccessView> getUnorderedAccessView() override;
  std::shared_ptr<const ShaderResourceView> getInputView() override;
  const void* getBuffer() const override { return &buffer_; }

 private:
  ResourceBuffer& buffer_;
  std::shared_ptr<ResourceBuffer> keep_;
};

class ShaderRenderBuffer final : public ShaderBufferInstance {
 public:
  explicit ShaderRenderBuffer(RenderBuffer& buffer);
  ~ShaderRenderBuffer() override;

  void setRenderTarget() override;
  std::shared_ptr<const ShaderResourceView> getShaderResourceView() override;
  // A multisampled frame has none: "Direct3D.device->CreateUnorderedAccessView" at
  // "Media::RenderBuffer::createUnorderedAccessView".
  std::shared_ptr<const UnorderedAccessView> getUnorderedAccessView() override;
  std::shared_ptr<const ShaderResourceView> getInputView() override;
  const void* getBuffer() const override { return &buffer_; }

 private:
  RenderBuffer& buffer_;
};

}  // namespace Media
