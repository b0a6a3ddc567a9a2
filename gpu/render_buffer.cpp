/*
 * Implements the frame target: one texture, the views cached on it and the auxiliary buffers made
 * on request. Views are created on first use and dropped together with the texture when the size
 * changes, while auxiliary buffers of an old size are replaced at their next request. A
 * multisampled texture cannot be sampled, so paths that read the frame resolve it into a
 * single-sampled copy first. Images for main memory pass through singleSampled and readBack,
 * except for the two formats that ResourceConvert handles. To reuse a frame, prepareNextFrame
 * drops what belonged to the last one and keeps the texture.
 */
#include "gpu/render_buffer.h"

#include "gpu/copy_pass.h"
#include "gpu/gl/cpu_access_buffer.h"
#include "gpu/gl/gl_context.h"
#include "gpu/gl/gl_device.h"
#include "gpu/gl/gl_texture.h"
#include "gpu/hresult.h"
#include "gpu/image/image_buffer.h"
#include "gpu/image/image_buffer_pool.h"
#include "gpu/resource_buffer.h"
#include "gpu/resource_convert.h"
#include "gpu/texture_copy.h"
#include "system/exception.h"

namespace Media {
namespace {

constexpr const char* kCreateTextureCall = "Direct3D.device->CreateTexture2D";
constexpr const char* kCreateTexturePlace = "Media::RenderBuffer::createTexture2D";

int32_t resolveFormat(int32_t format) {
  return format == DxgiFormat::UNKNOWN ? Direct3DService::Get().pixelFormat : format;
}

// Chooses how the copy treats alpha for a target format. The two 8-bit formats with alpha are
// either unpremultiplied or clamped to alpha, the one without alpha is drawn opaque, and others,
// such as R16G16B16A16_FLOAT, are copied unchanged.
CopyKind copyKindFor(int32_t format, bool straightAlpha) {
  switch (format) {
    case DxgiFormat::R8G8B8A8_UNORM:
    case DxgiFormat::B8G8R8A8_UNORM:
      return straightAlpha ? CopyKind::Unpremultiply : CopyKind::ClampToAlpha;
    case DxgiFormat::B8G8R8X8_UNORM:
      return CopyKind::Opaque;
    default:
      return CopyKind::Plain;
  }
}

}  // namespace

// Makes no texture: the size stays 0 x 0 until createTexture2D is called. UNKNOWN is replaced
// here, so format_ holds the device's format from then on.
RenderBuffer::RenderBuffer(int32_t format, SampleDescription sample)
    : format_(resolveFormat(format)), sample_(sample) {}

RenderBuffer::RenderBuffer(int32_t width, int32_t height, int32_t format, SampleDescription sample)
    : RenderBuffer(format, sample) {
  createTexture2D(width, height);
}

// Defined where ResourceBuffer is complete, as the unique_ptr members need.
RenderBuffer::~RenderBuffer() {
  releaseViews();
  oitColorBuffer3_.reset();
  oitColorBuffer2_.reset();
  oitDepthBuffer2_.reset();
  oitColorBuffer1_.reset();
  oitDepthBuffer1_.reset();
}

void RenderBuffer::createTexture2D(int32_t width, int32_t height, bool fullyWritten) {
  // The size is stored before the texture is made, so a creation that threw leaves the size set
  // and texture_ null. Testing texture_ as well lets a second call with that size try again
  // instead of returning without a texture.
  if (width == width_ && height == height_ && (texture_ || (width == 0 && height == 0))) return;
  width_ = width;
  height_ = height;
  // From here on the old texture is gone from this buffer, even if a check or the creation below
  // throws. Holders of an old view or texture keep the old picture alive for themselves.
  releaseViews();
  if (width == 0 && height == 0) return;
  if (width < 0 || height < 0)
    throw System::makeHresultException(kCreateTextureCall, kCreateTexturePlace,
                                       Hresult::kInvalidArgument);

  const bool multisampled = sample_.count > 1;
  GpuTexture::Description description;
  description.width = static_cast<uint32_t>(width);
  description.height = static_cast<uint32_t>(height);
  description.format = format_;
  // A sample count of 0 is passed on as 1, and both count as single-sampled in isMultisampled.
  description.sampleCount = sample_.count == 0 ? 1 : sample_.count;
  description.fullyWritten = fullyWritten;
  // The flags decide which views can be made later. A multisampled texture can only be drawn to,
  // and unordered access is given only to single-sampled textures in the device's pixel format;
  // the view methods test these flags and throw when one is missing.
  if (multisampled)
    description.bindFlags = BindFlag::RENDER_TARGET;
  else if (format_ == Direct3DService::Get().pixelFormat)
    description.bindFlags =
        BindFlag::RENDER_TARGET | BindFlag::SHADER_RESOURCE | BindFlag::UNORDERED_ACCESS;
  else
    description.bindFlags = BindFlag::RENDER_TARGET | BindFlag::SHADER_RESOURCE;
  texture_ = GpuTexture::create(description, nullptr, kCreateTextureCall, kCreateTexturePlace);
}

// The view is made once and handed out again until releaseViews. A buffer without a texture, such
// as one at 0 x 0, throws invalid argument.
std::shared_ptr<const RenderTargetView> RenderBuffer::createRenderTargetView() {
  if (renderTargetView_) return renderTargetView_;
  constexpr const char* kCall = "Direct3D.device->CreateRenderTargetView";
  constexpr const char* kPlace = "Media::RenderBuffer::createRenderTargetView";
  if (!texture_ || !Direct3DService::Get().context().isRenderable(*texture_))
    throw System::makeHresultException(kCall, kPlace, Hresult::kInvalidArgument);
  renderTargetView_ = std::make_shared<RenderTargetView>(texture_);
  return renderTargetView_;
}

// Throws for a multisampled frame, whose texture lacks SHADER_RESOURCE; use singleSampled or
// createResourceBuffer to read one.
std::shared_ptr<const ShaderResourceView> RenderBuffer::createShaderResourceView() {
  if (shaderResourceView_) return shaderResourceView_;
  constexpr const char* kCall = "Direct3D.device->CreateShaderResourceView";
  constexpr const char* kPlace = "Media::RenderBuffer::createShaderResourceView";
  if (!texture_ || (texture_->bindFlags() & BindFlag::SHADER_RESOURCE) == 0)
    throw System::makeHresultException(kCall, kPlace, Hresult::kInvalidArgument);
  shaderResourceView_ = std::make_shared<ShaderResourceView>(texture_);
  return shaderResourceView_;
}

// Works only for a single-sampled buffer in the device's pixel format, as createTexture2D sets the
// flag for no other.
std::shared_ptr<const UnorderedAccessView> RenderBuffer::createUnorderedAccessView() {
  if (unorderedAccessView_) return unorderedAccessView_;
  constexpr const char* kCall = "Direct3D.device->CreateUnorderedAccessView";
  constexpr const char* kPlace = "Media::RenderBuffer::createUnorderedAccessView";
  if (!texture_ || (texture_->bindFlags() & BindFlag::UNORDERED_ACCESS) == 0)
    throw System::makeHresultException(kCall, kPlace, Hresult::kInvalidArgument);
  unorderedAccessView_ = std::make_shared<UnorderedAccessView>(texture_);
  return unorderedAccessView_;
}

std::shared_ptr<GpuTexture> RenderBuffer::singleSampled(const char* place) {
  if (!texture_) throw System::makeHresultException("CopyResource", place, Hresult::kInvalidArgument);
  // No copy is made here: the caller shares the live texture, and later drawing into the frame
  // shows in it. A resolved copy is independent of the frame.
  if (!isMultisampled()) return texture_;
  GpuTexture::Description description;
  description.width = texture_->width();
  description.height = texture_->height();
  description.format = format_;
  description.bindFlags = BindFlag::SHADER_RESOURCE | BindFlag::RENDER_TARGET;
  auto resolved = GpuTexture::create(description, nullptr, kCreateTextureCall, place);
  resolveTexture(*resolved, *texture_, place);
  return resolved;
}

std::unique_ptr<ResourceBuffer> RenderBuffer::createResourceBuffer(bool exactCopy, bool) {
  constexpr const char* kPlace = "Media::RenderBuffer::createResourceBuffer";
  // A frame without a texture gives an empty 0 x 0 buffer instead of an exception, unlike
  // singleSampled.
  if (!texture_)
    return std::make_unique<ResourceBuffer>(0, 0);
  // A multisampled frame takes this path whatever exactCopy says, so its alpha is kept and not set
  // to 1.
  if (isMultisampled() || exactCopy) {
    // Resolved or copied in this frame's format, which both operations need.
    auto buffer = std::make_unique<ResourceBuffer>(width_, height_, format_);
    if (isMultisampled())
      resolveTexture(*buffer->texture(), *texture_, kPlace);
    else
      copyTexture(*buffer->texture(), *texture_, kPlace);
    return buffer;
  }
  // Only a single-sampled frame gets here, so its shader view can be made.
  auto buffer = std::make_unique<ResourceBuffer>(width_, height_);
  drawCopy(CopyKind::Opaque, *createShaderResourceView(), *buffer->createRenderTargetView());
  return buffer;
}

std::shared_ptr<ImageBuffer> RenderBuffer::readBack() {
  constexpr const char* kPlace = "Media::RenderBuffer::readBack";
  const std::shared_ptr<GpuTexture> source = singleSampled(kPlace);
  // Rows of the texel bytes rounded up to 32, read straight into the image.
  const uint32_t pitch = (source->texelWidth() * source->info().texelBytes + 31) & ~uint32_t{31};
  // At four bytes a texel, a row of 101 texels has 404 bytes: 404 + 31 = 435, and clearing the low
  // five bits gives a pitch of 416. The image must have this same pitch, as readInto writes its
  // rows by it.
  auto image = readBackPool().take(format_, static_cast<uint32_t>(width_),
                                   static_cast<uint32_t>(height_), pitch);
  CpuAccessBuffer::readInto(*source, image->data(), pitch, image->usedSize());
  return image;
}

// One pool serves all render buffers, built on the first call. Its argument is 100,663,296 bytes,
// and six 1920 x 1080 frames at eight bytes a pixel come to 99,532,800.
ImageBufferPool& RenderBuffer::readBackPool() {
  // A few frames of the largest kind (1920 x 1080 in 16-bit channels is 16 MB).
  static ImageBufferPool pool(uint64_t{96} << 20);
  return pool;
}

std::shared_ptr<ImageBuffer> RenderBuffer::createImageBuffer(int32_t format, bool straightAlpha,
                                                             bool) {
  constexpr const char* kPlace = "Media::RenderBuffer::createImageBuffer";
  // These two go through ResourceConvert instead of a copy draw, and straightAlpha plays no part
  // for them.
  if (format == DxgiFormat::YUY2 || format == DxgiFormat::R16G16B16A16_SNORM) {
    std::shared_ptr<ImageBuffer> result;
    ResourceConvert().convertFrame(result, *this, format);
    return result;
  }
  const std::shared_ptr<GpuTexture> source = singleSampled(kPlace);
  RenderBuffer converted(format);
  // The copy draws every pixel, so the texture may start with old contents.
  converted.createTexture2D(width_, height_, true);
  // The temporary view lives until the end of this full expression, which covers the draw.
  drawCopy(copyKindFor(format, straightAlpha), ShaderResourceView(source),
           *converted.createRenderTargetView());
  return converted.readBack();
}

// Returns the slot's buffer while its size matches, without clearing it again, so drawing adds up
// over a frame until prepareNextFrame empties the slots. The pointer stays owned by this object
// and is invalid after that call or after a request at a new size.
ResourceBuffer* RenderBuffer::auxiliary(std::unique_ptr<ResourceBuffer>& slot, int32_t format,
                                        bool depth, const float* color) {
  // A frame resized since (a scene of another size) must not draw 3-D into buffers of the
  // old size.
  if (slot && slot->width() == static_cast<uint32_t>(width_) &&
      slot->height() == static_cast<uint32_t>(height_))
    return slot.get();
  auto buffer = std::make_unique<ResourceBuffer>(width_, height_, format);
  // A depth buffer is cleared with one value, so only color[0] counts. The clear comes before the
  // move into the slot, so if it throws, the slot keeps what it had.
  if (depth)
    buffer->clear(color[0]);
  else
    buffer->clearRenderTarget(color);
  slot = std::move(buffer);
  return slot.get();
}

void RenderBuffer::clear(const float color[4]) {
  if (!texture_) return;
  clearTexture(*texture_, color, "Media::RenderBuffer::clear");
}

ResourceBuffer* RenderBuffer::getOitDepthBuffer1() {
  static constexpr float kFar[4] = {1e10f, 1e10f, 1e10f, 1e10f};
  return auxiliary(oitDepthBuffer1_, DxgiFormat::R32_FLOAT, true, kFar);
}

ResourceBuffer* RenderBuffer::getOitColorBuffer1() {
  static constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  return auxiliary(oitColorBuffer1_, format_, false, kTransparent);
}

ResourceBuffer* RenderBuffer::getOitDepthBuffer2() {
  static constexpr float kFar[4] = {1e10f, 1e10f, 1e10f, 1e10f};
  return auxiliary(oitDepthBuffer2_, DxgiFormat::R32_FLOAT, true, kFar);
}

ResourceBuffer* RenderBuffer::getOitColorBuffer2() {
  static constexpr float kNoNormal[4] = {0.0f, 0.0f, 0.0f, -1.0f};
  return auxiliary(oitColorBuffer2_, DxgiFormat::R16G16B16A16_FLOAT, false, kNoNormal);
}

ResourceBuffer* RenderBuffer::getOitColorBuffer3() {
  static constexpr float kNoNormal[4] = {0.0f, 0.0f, 0.0f, -1.0f};
  return auxiliary(oitColorBuffer3_, DxgiFormat::R16G16B16A16_FLOAT, false, kNoNormal);
}

bool RenderBuffer::holdsTextureAlone() const {
  // Each view of the buffer holds the texture once; each must be held by the buffer alone.
  long owners = 1;
  const auto held = [&owners](const auto& view) {
    if (!view) return true;
    ++owners;
    return view.use_count() == 1;
  };
  // The order of the tests matters: held counts each existing view into owners before the
  // texture's count is compared. With a target view and a shader view, owners is 3, so a fourth
  // holder of the texture makes the result false. A missing texture gives false too.
  return texture_ && held(renderTargetView_) && held(shaderResourceView_) &&
         held(unorderedAccessView_) && texture_.use_count() == owners;
}

// The fence comes first: if it throws, the light sources and auxiliary buffers of the last frame
// are still there.
void RenderBuffer::prepareNextFrame() {
  // The fence orders this context's reads before another context's next writes. A thread
  // without a context has read nothing of the frame, and gets none made for the fence: a
  // software rasteriser's context holds a few megabytes.
  if (texture_ && GlDevice::currentIfAny()) texture_->markWritten();
  lightSources.clear();
  oitColorBuffer3_.reset();
  oitColorBuffer2_.reset();
  oitDepthBuffer2_.reset();
  oitColorBuffer1_.reset();
  oitDepthBuffer1_.reset();
}

// Drops only this buffer's references; the texture is freed when its last holder lets go. The size
// is left as it was.
void RenderBuffer::releaseViews() noexcept {
  unorderedAccessView_.reset();
  shaderResourceView_.reset();
  renderTargetView_.reset();
  texture_.reset();
}

}  // namespace Media
