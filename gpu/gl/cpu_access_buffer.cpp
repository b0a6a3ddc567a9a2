/*
 * Reads texture pixels back to main memory, either through a GL buffer that is mapped later or
 * straight into the caller's memory. For the first way copyFrom fills the buffer and a Mapping
 * then exposes its bytes. For the second, RowReader chooses once between reading the texture and
 * reading a framebuffer it is attached to, and read can then be called for several row ranges.
 * Both ways end in readInBlocks, which splits large reads.
 */
#include "gpu/gl/cpu_access_buffer.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "gpu/gl/gl_context.h"
#include "gpu/gl/gl_device.h"
#include "gpu/gl/gl_error.h"
#include "gpu/gl/gl_texture.h"

namespace Media {
namespace {

// These names go into the exceptions; creation and copying carry Direct3D call names although GL
// does the work.
constexpr const char* kCreateCall = "Direct3DService::Get().device->CreateTexture2D";
constexpr const char* kCreatePlace = "Media::CpuAccessBuffer::CpuAccessBuffer";
constexpr const char* kCopyPlace = "Media::CpuAccessBuffer::copyFrom";
constexpr const char* kMapPlace = "Media::CpuAccessBuffer::map";
constexpr const char* kReadPlace = "Media::CpuAccessBuffer::readInto";

// Reads the texture's rows [firstRow, endRow) into the bound pixel-pack buffer at offset 0
// (`pixels` null) or into memory at `pixels`, rows `rowPitch` bytes apart, with
// `read(y, rows, bytes, destination)` for each block of rows whose bytes a GLsizei can count
// (a 16384 x 16384 image of 8-byte texels is 2 GiB); the caller checked the sizes. A GL error
// throws naming `call`.
template <class Read>
void readInBlocks(const GpuTexture& texture, uint32_t firstRow, uint32_t endRow, uint8_t* pixels,
                  uint32_t rowPitch, const char* call, const char* place, const Read& read) {
  const PixelFormatInfo& info = texture.info();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL counts the row length in texels, so rowPitch has to be a whole number of them.
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(rowPitch / info.texelBytes));
  // A pitch of 131072 bytes allows 16383 rows per block, so 16384 rows take two reads, the second
  // of one row. The lower bound of 1 keeps the loop moving.
  const uint32_t rowsPerBlock = std::max<uint32_t>(1, static_cast<uint32_t>(INT32_MAX / rowPitch));
  for (uint32_t y = firstRow; y < endRow; y += rowsPerBlock) {
    const uint32_t rows = std::min(rowsPerBlock, endRow - y);
    const uint64_t offset = static_cast<uint64_t>(y - firstRow) * rowPitch;
    // With a pack buffer bound, GL takes the pointer argument as a byte offset into that buffer.
    void* destination = pixels ? static_cast<void*>(pixels + offset)
                               : reinterpret_cast<void*>(static_cast<uintptr_t>(offset));
    read(static_cast<GLint>(y), static_cast<GLsizei>(rows),
         static_cast<GLsizei>(static_cast<uint64_t>(rows) * rowPitch), destination);
  }
  // The row length is context state and would skew later reads that expect tightly packed rows.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // GL holds an error until it is asked for, so one check covers all blocks. Callers clear old
  // errors first, or one of those would be blamed on this read.
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) throw Gl::makeGlException(call, place, error);
}

// Reads rows of the texture itself, as readInBlocks says.
void readRows(GpuTexture& texture, uint32_t firstRow, uint32_t endRow, uint8_t* pixels,
              uint32_t rowPitch, const char* place) {
  const PixelFormatInfo& info = texture.info();
  const auto texels = static_cast<GLsizei>(texture.texelWidth());
  readInBlocks(texture, firstRow, endRow, pixels, rowPitch, "glGetTextureImage", place,
               [&](GLint y, GLsizei rows, GLsizei bytes, void* destination) {
                 glGetTextureSubImage(texture.name(), 0, 0, y, 0, texels, rows, 1,
                                      info.transferFormat, info.transferType, bytes, destination);
               });
}

// Whether a read of the texture attached to a framebuffer gives its texels exactly as
// stored, as a read of the texture does: half floats, copied as they are. (A framebuffer read
// of signed-normalised texels clamps them to 0..1, and the BGRA layouts are converted on the
// way: those formats are read through the texture.)
bool readsThroughFramebuffer(const PixelFormatInfo& info) {
  return info.internalFormat == GL_RGBA16F && info.transferFormat == GL_RGBA &&
         info.transferType == GL_HALF_FLOAT;
}

// Checks a read of `rows` rows from `firstRow` into `size` bytes of memory at `pixels`.
void checkRead(const GpuTexture& texture, uint32_t firstRow, uint32_t rows,
               const uint8_t* pixels, uint32_t rowPitch, uint64_t size) {
  const PixelFormatInfo& info = texture.info();
  // firstRow is checked before it is subtracted, so height - firstRow cannot wrap and firstRow +
  // rows is never formed unchecked. For a height of 100, 20 rows from row 90 are refused because
  // only 10 remain. The size product is taken in 64 bits.
  if (!pixels || texture.sampleCount() != 1 || info.texelBytes == 0 ||
      rowPitch % info.texelBytes != 0 || rowPitch < texture.texelWidth() * info.texelBytes ||
      firstRow > texture.height() || rows > texture.height() - firstRow ||
      size < static_cast<uint64_t>(rowPitch) * rows)
    throw System::makeHresultException("CopyResource", kReadPlace, Hresult::kInvalidArgument);
}

}  // namespace

CpuAccessBuffer::CpuAccessBuffer(uint32_t width, uint32_t height, int32_t format)
    : width_(width), height_(height), format_(textureFormatOf(format)) {
  info_ = findPixelFormat(format_);
  // A format without an entry gives a null info_, which must be caught before the pitch below
  // reads through it.
  if (!info_ || width < 1 || height < 1 || width > kMaxTextureSide || height > kMaxTextureSide)
    throw System::makeHresultException(kCreateCall, kCreatePlace, Hresult::kInvalidArgument);
  // Rounds the row up to a multiple of 32 bytes: 10 texels of 4 bytes make 40, which becomes 64.
  // For texel sizes that divide 32 the pitch stays a whole number of texels, as readInBlocks
  // needs.
  rowPitch_ = (texelWidth(*info_, width) * info_->texelBytes + 31) & ~uint32_t{31};
  size_ = static_cast<uint64_t>(rowPitch_) * height;

  const uint64_t deviceId = GlDevice::require(kCreatePlace).id();
  Gl::clearErrors();
  storage_ = Gl::Object::create(Gl::ObjectType::Buffer, deviceId);
  // The storage has a fixed size and can be mapped for reading only. Its contents are undefined
  // until copyFrom fills it.
  glNamedBufferStorage(storage_.name(), static_cast<GLsizeiptr>(size_), nullptr,
                       GL_MAP_READ_BIT | GL_CLIENT_STORAGE_BIT);
  Gl::checkError(kCreateCall, kCreatePlace);
}

// The texture must match the buffer exactly in format and size and have one sample, because the
// pitch and size were fixed at construction. The read goes into a GL buffer, so the call need not
// wait for the pixels; mapping the buffer does.
void CpuAccessBuffer::copyFrom(GpuTexture& texture) {
  if (texture.format() != format_ || texture.width() != width_ || texture.height() != height_ ||
      texture.sampleCount() != 1)
    throw System::makeHresultException("CopyResource", kCopyPlace, Hresult::kInvalidArgument);
  if (!GlDevice::bindLive(storage_.deviceId()))
    throw System::makeException(kCopyPlace, "graphics device not created.");
  texture.waitReady();
  Gl::clearErrors();
  glBindBuffer(GL_PIXEL_PACK_BUFFER, storage_.name());
  // Unbinds even when the read throws. A pack buffer left bound would make later reads into memory
  // take their pointers as offsets.
  struct Unbind {
    ~Unbind() { glBindBuffer(GL_PIXEL_PACK_BUFFER, 0); }
  } unbind;
  readRows(texture, 0, height_, nullptr, rowPitch_, kCopyPlace);
}

void CpuAccessBuffer::readInto(GpuTexture& texture, uint8_t* pixels, uint32_t rowPitch,
                               uint64_t size) {
  readRowsInto(texture, 0, texture.height(), pixels, rowPitch, size);
}

void CpuAccessBuffer::readRowsInto(GpuTexture& texture, uint32_t firstRow, uint32_t rows,
                                   uint8_t* pixels, uint32_t rowPitch, uint64_t size) {
  // Checked here too, so that bad arguments fail before the reader touches any GL state.
  checkRead(texture, firstRow, rows, pixels, rowPitch, size);
  RowReader(texture).read(firstRow, rows, pixels, rowPitch, size);
}

// Settles the way of reading for all later read calls. framebuffer_ is set only when the
// attachment is complete; otherwise read goes through the texture. Framebuffers are not shared
// between GL contexts, so read and the destructor need the context that is current here.
CpuAccessBuffer::RowReader::RowReader(GpuTexture& texture) : texture_(texture) {
  GlContext& context = GlDevice::require(kReadPlace).current();
  texture.waitReady();
  if (!readsThroughFramebuffer(texture.info()) || texture.sampleCount() != 1) return;
  const GLuint framebuffer = context.scratchReadFramebuffer();
  glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture.name(), 0);
  if (glCheckNamedFramebufferStatus(framebuffer, GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // Detached again so that the scratch framebuffer does not hold on to the texture.
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
    return;
  }
  glNamedFramebufferReadBuffer(framebuffer, GL_COLOR_ATTACHMENT0);
  framebuffer_ = framebuffer;
}

// The framebuffer belongs to the context and outlives the reader, so only the attachment is
// removed.
CpuAccessBuffer::RowReader::~RowReader() {
  if (framebuffer_ != 0) glNamedFramebufferTexture(framebuffer_, GL_COLOR_ATTACHMENT0, 0, 0);
}

void CpuAccessBuffer::RowReader::read(uint32_t firstRow, uint32_t rows, uint8_t* pixels,
                                      uint32_t rowPitch, uint64_t size) {
  checkRead(texture_, firstRow, rows, pixels, rowPitch, size);
  GlDevice::require(kReadPlace);
  Gl::clearErrors();
  // Zero means the constructor found no usable framebuffer for this texture.
  if (framebuffer_ == 0) {
    readRows(texture_, firstRow, firstRow + rows, pixels, rowPitch, kReadPlace);
    return;
  }
  const PixelFormatInfo& info = texture_.info();
  const auto texels = static_cast<GLsizei>(texture_.texelWidth());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  // Restores the default read framebuffer even when a block fails and throws.
  struct Unbind {
    ~Unbind() { glBindFramebuffer(GL_READ_FRAMEBUFFER, 0); }
  } unbind;
  readInBlocks(texture_, firstRow, firstRow + rows, pixels, rowPitch, "glReadnPixels",
               kReadPlace, [&](GLint y, GLsizei count, GLsizei bytes, void* destination) {
                 // Rows are counted within the attached texture, so y is the same row as in the
                 // texture path. The byte count bounds what GL may write to the destination.
                 glReadnPixels(0, y, texels, count, info.transferFormat, info.transferType,
                               bytes, destination);
               });
}

// Mapping for reading waits until queued writes to the buffer are done, so data_ shows the
// finished copy. The pointer holds until the Mapping is destroyed. Do not call copyFrom on the
// buffer before then, since GL refuses to write to a buffer mapped this way.
CpuAccessBuffer::Mapping::Mapping(CpuAccessBuffer& buffer) : buffer_(buffer) {
  if (!GlDevice::bindLive(buffer.storage_.deviceId()))
    throw System::makeException(kMapPlace, "graphics device not created.");
  Gl::clearErrors();
  data_ = static_cast<const uint8_t*>(glMapNamedBufferRange(
      buffer.storage_.name(), 0, static_cast<GLsizeiptr>(buffer.size_), GL_MAP_READ_BIT));
  // The destructor does not run after this throw, and with nothing mapped there is nothing to
  // undo.
  if (!data_) throw Gl::makeGlException("glMapNamedBufferRange", kMapPlace, glGetError());
}

CpuAccessBuffer::Mapping::~Mapping() {
  const Gl::Object& storage = buffer_.storage_;
  // Unmaps only while the device that made the buffer can still be bound; on another device the
  // name would mean something else.
  if (data_ && GlDevice::bindLive(storage.deviceId())) glUnmapNamedBuffer(storage.name());
}

}  // namespace Media
