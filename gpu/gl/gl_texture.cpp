#include "gpu/gl/gl_texture.h"

#include "gpu/device_work.h"
#include "gpu/gl/gl_context.h"
#include "gpu/gl/gl_device.h"
#include "gpu/gl/gl_error.h"
#include "gpu/gl/gl_fence.h"
#include "gpu/gl/texture_shelf.h"
#include "gpu/hresult.h"
#include "gpu/texture_bound.h"
#include "system/page_block.h"

namespace Media {
namespace {

bool validSide(uint32_t side) { return side >= 1 && side <= kMaxTextureSide; }

TextureShelf::Shape shapeOf(uint64_t deviceId, GLenum target, const PixelFormatInfo& info,
                            const GpuTexture::Description& description) {
  return {deviceId, target, info.internalFormat, texelWidth(info, description.width),
          description.height, description.sampleCount};
}

}  // namespace

GpuTexture::GpuTexture(const Description& description, const PixelFormatInfo& info)
    : description_(description), info_(&info) {}

std::shared_ptr<GpuTexture> GpuTexture::create(const Description& requested,
                                               const TextureData* data, std::string_view call,
                                               std::string_view place) {
  Description description = requested;
  description.format = textureFormatOf(requested.format);
  const PixelFormatInfo* info = findPixelFormat(description.format);
  if (!info || !validSide(description.width) || !validSide(description.height) ||
      description.sampleCount < 1 || description.sampleCount > 32 ||
      (data && description.sampleCount != 1))
    throw System::makeHresultException(call, place, Hresult::kInvalidArgument);
  // Over the bound of the work this thread does for a script, beside the textures made under
  // it that still live: refused as a device out of memory would refuse it.
  const uint64_t bytes = static_cast<uint64_t>(Media::texelWidth(*info, description.width)) *
                         description.height * info->texelBytes * description.sampleCount;
  if (!TextureBound::allows(bytes))
    throw System::makeHresultException(call, place, Hresult::kOutOfMemory);

  const uint64_t deviceId = GlDevice::require(place).id();
  std::shared_ptr<GpuTexture> texture(new GpuTexture(description, *info));
  // Counted with the other live textures of the thread's bounds until released.
  texture->counted_ = TextureBound::count(bytes);
  texture->target_ = description.sampleCount > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;

  Gl::clearErrors();
  const bool shelvable = data != nullptr || description.fullyWritten;
  const TextureShelf::Shape shape = shapeOf(deviceId, texture->target_, *info, description);
  if (shelvable) texture->texture_ = TextureShelf::take(shape);
  const bool reused = static_cast<bool>(texture->texture_);
  if (!reused)
    texture->texture_ = Gl::Object::create(Gl::ObjectType::Texture, deviceId, texture->target_);
  const GLuint name = texture->name();
  const auto width = static_cast<GLsizei>(shape.texelWidth);
  const auto height = static_cast<GLsizei>(shape.height);
  if (!reused) {
    if (description.sampleCount > 1)
      glTextureStorage2DMultisample(name, static_cast<GLsizei>(description.sampleCount),
                                    info->internalFormat, width, height, GL_TRUE);
    else
      glTextureStorage2D(name, 1, info->internalFormat, width, height);
  }
  glTextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, info->swizzle.data());
  if (description.sampleCount == 1) {
    // Reads without a sampler of their own take single texels.
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) throw Gl::makeGlException(call, place, error);

  if (data)
    texture->upload(0, 0, texture->texelWidth(), description.height, *data, *info, call, place);
  else
    texture->markWritten();
  // Only a texture made whole goes onto the shelf: one whose set-up failed is deleted.
  texture->shelvable_ = shelvable;
  return texture;
}

GpuTexture::~GpuTexture() {
  // A large picture made for a script's work is not kept for reuse: on the shelf it would
  // hold its memory out of any run's sight once the run's bound is gone (six pictures of
  // 3000 pixels a side loaded in turn in a loop raised the program's peak by 700 MB against
  // a run's bound of 256).
  const bool large = counted_.bytes() >= DeviceWork::kSettleBytes;
  // Only the maker's context ever ordered the name's uses: another context may still have
  // reads of it queued, which a write through a reused name would overtake.
  // Nor may a name whose bytes a bound that still lives counts as given back now.
  if (large || !shelvable_ || usedElsewhere_.load(std::memory_order_relaxed) ||
      counted_.counting() || std::this_thread::get_id() != maker_ || !texture_ ||
      !GlDevice::bindLive(texture_.deviceId())) {
    // The name is deleted now; the driver frees the memory once the work queued that uses it
    // is done, which a script's run waits for when the texture is large (released). What the
    // driver took from the heap, which keeps freed memory by design (system/page_block.h),
    // goes back to the system: a large picture a script's work made and let go after its run
    // gives it back too (a figure of 4000 pixels a side loaded in a loop had raised the peak
    // by more than twice the bound, though no more than two of them lived at once).
    // The driver may still hold a large one after its name is deleted, once the work queued
    // before is done (GlContext::releaseDriverHolds): inside a run it is let go with the
    // settled queue (released); outside, before the next run starts, so that a frame's large
    // pictures (an export's, a 4K scene's) do not each wait for the device.
    if (texture_ && DeviceWork::metered()) {
      texture_.reset();
      DeviceWork::released(static_cast<uint64_t>(texelWidth()) * description_.height *
                           info_->texelBytes * description_.sampleCount);
    } else if (large) {
      texture_.reset();
      if (GlContext* context = GlDevice::currentIfAny()) context->noteDriverHolds();
      System::trimHeap(System::HeapTop::GiveBack);
    }
    return;
  }
  const TextureShelf::Shape shape = shapeOf(texture_.deviceId(), target_, *info_, description_);
  TextureShelf::keep(shape, std::move(texture_));
}

void GpuTexture::upload(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                        const TextureData& data, const PixelFormatInfo& source,
                        std::string_view call, std::string_view place) {
  const uint64_t rowBytes = static_cast<uint64_t>(width) * source.texelBytes;
  const bool inside = width > 0 && height > 0 && x <= texelWidth() && width <= texelWidth() - x &&
                      y <= description_.height && height <= description_.height - y;
  // size >= pitch x (height - 1) + rowBytes, without overflowing.
  const bool covered = data.pixels && data.pitch >= rowBytes && data.size >= rowBytes &&
                       (height == 1 || (data.size - rowBytes) / (height - 1) >= data.pitch);
  if (!inside || !covered || description_.sampleCount != 1)
    throw System::makeHresultException(call, place, Hresult::kInvalidArgument);

  GlDevice::require(place);
  waitReady();
  DeviceWork::upload(rowBytes * height);
  Gl::clearErrors();
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  const auto* pixels = static_cast<const uint8_t*>(data.pixels);
  if (data.pitch % source.texelBytes == 0 && data.pitch / source.texelBytes <= INT32_MAX) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(data.pitch / source.texelBytes));
    glTextureSubImage2D(name(), 0, static_cast<GLint>(x), static_cast<GLint>(y),
                        static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                        source.transferFormat, source.transferType, pixels);
  } else {
    // A pitch that is not a whole number of texels: row by row.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (uint32_t row = 0; row < height; ++row)
      glTextureSubImage2D(name(), 0, static_cast<GLint>(x), static_cast<GLint>(y + row),
                          static_cast<GLsizei>(width), 1, source.transferFormat,
                          source.transferType, pixels + data.pitch * row);
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) throw Gl::makeGlException(call, place, error);
  markWritten();
}

void GpuTexture::markWritten(std::shared_ptr<GlFence> fence) {
  if (!fence) fence = GlFence::insert();
  std::lock_guard lock(syncMutex_);
  texture_.setFence(std::move(fence));
}

void GpuTexture::waitReady() {
  if (std::this_thread::get_id() != maker_) usedElsewhere_.store(true, std::memory_order_relaxed);
  std::shared_ptr<GlFence> fence;
  {
    std::lock_guard lock(syncMutex_);
    fence = texture_.fence();
  }
  if (!fence) return;
  if (fence->isSignaled()) {
    // Complete for every context: later users need not wait at all.
    std::lock_guard lock(syncMutex_);
    if (texture_.fence() == fence) texture_.setFence(nullptr);
    return;
  }
  fence->waitInCurrentContext();
}

void bindTextureUnit(const ShaderResourceView& view, GLuint unit) {
  GpuTexture& texture = *view.texture();
  texture.waitReady();
  glBindTextureUnit(unit, texture.name());
}

void bindImageUnit(const UnorderedAccessView& view, GLuint unit) {
  GpuTexture& texture = *view.texture();
  texture.waitReady();
  glBindImageTexture(unit, texture.name(), 0, GL_FALSE, 0, GL_READ_WRITE,
                     texture.info().internalFormat);
}

}  // namespace Media
