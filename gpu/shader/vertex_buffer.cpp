/*
 * Holds one vertex buffer and draws it, whole or in admitted pieces. Fixed vertices go through
 * create; vertices refilled for each draw get room from allocateCpuCopy, are written there by the
 * caller and reach the device through uploadCpuCopy, which has to come before draw. Both paths
 * share count_ and stride_, which fix the upload size and the range drawn.
 */
#include "gpu/shader/vertex_buffer.h"

#include "gpu/device_work.h"
#include "gpu/gl/gl_object.h"
#include "gpu/gl/vertex_draw.h"

namespace Media {
namespace {

constexpr const char* kVertexBufferCreateCall = "Direct3DService::Get().device->CreateBuffer";

// The vertices of one primitive of a list topology; 0 for a strip, which is drawn whole.
uint32_t verticesPerPrimitive(int32_t topology) {
  switch (topology) {
    case VertexBufferCommon::kPointList: return 1;
    case VertexBufferCommon::kLineList: return 2;
    case VertexBufferCommon::kTriangleList: return 3;
    default: return 0;
  }
}

// The primitives of `count` vertices of a strip.
uint64_t stripPrimitives(int32_t topology, uint32_t count) {
  // Four vertices make 4 - 2 = 2 triangles or 4 - 1 = 3 lines; the comparison keeps a short strip
  // at 0 instead of wrapping the unsigned subtraction.
  const uint32_t shared = topology == VertexBufferCommon::kTriangleStrip ? 2 : 1;
  return count > shared ? count - shared : 0;
}

}  // namespace

VertexBufferCommon::VertexBufferCommon() = default;

VertexBufferCommon::~VertexBufferCommon() {
  cpuCopy_.reset();
  buffer_.reset();
}

void VertexBufferCommon::create(VertexBufferCommon& buffer, const void* data, uint32_t count,
                                uint32_t stride) {
  buffer.count_ = count;
  buffer.stride_ = stride;
  // Released before its successor is made, so a throw below leaves no buffer and draw does
  // nothing.
  buffer.buffer_.reset();
  const std::size_t size = static_cast<std::size_t>(count) * stride;
  buffer.buffer_ = std::make_unique<Gl::Object>(
      Gl::createVertexBuffer(data, size, kVertexBufferCreateCall, "Media::VertexBufferCommon::create"));
}

void VertexBufferCommon::allocateCpuCopy(uint32_t count, uint32_t stride) {
  count_ = count;
  stride_ = stride;
  buffer_.reset();
  cpuCopy_ = std::make_unique<uint8_t[]>(static_cast<std::size_t>(count) * stride);
}

void VertexBufferCommon::uploadCpuCopy() {
  if (!cpuCopy_) return;
  if (buffer_)
    Gl::updateVertexBuffer(*buffer_, cpuCopy_.get(), static_cast<std::size_t>(count_) * stride_);
  else
    create(*this, cpuCopy_.get(), count_, stride_);
}

void VertexBufferCommon::draw(const std::function<uint64_t(uint64_t)>& pixelsOf) const {
  if (!buffer_) return;
  if (!DeviceWork::metered()) {
    Gl::drawVertexBuffer(*buffer_, stride_, topology_, 0, count_);
    return;
  }
  const uint64_t whole = DeviceWork::targetPixels();
  const auto pixels = [&](uint64_t primitive) { return pixelsOf ? pixelsOf(primitive) : whole; };
  const uint32_t per = verticesPerPrimitive(topology_);
  if (per == 0) {
    // Neighbouring primitives of a strip share vertices, so it is admitted or refused as one piece
    // with the summed pixels.
    DeviceWork::Piece piece;
    piece.primitives = stripPrimitives(topology_, count_);
    for (uint64_t i = 0; i < piece.primitives; ++i) piece.pixels += pixels(i);
    if (DeviceWork::admit(piece)) Gl::drawVertexBuffer(*buffer_, stride_, topology_, 0, count_);
    return;
  }
  // The division drops an incomplete last primitive: 7 vertices of a triangle list give 2
  // triangles, the second starting at vertex 1 * 3 = 3.
  DeviceWork::inPieces(count_ / per, pixels, [&](uint64_t first, uint64_t primitives) {
    Gl::drawVertexBuffer(*buffer_, stride_, topology_, static_cast<uint32_t>(first * per),
                         static_cast<uint32_t>(primitives * per));
  });
}

}  // namespace Media
