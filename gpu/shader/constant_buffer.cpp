/*
 * Forwards a constant buffer's operations to a shared storage object; without storage, updates are
 * ignored and the size is 0.
 */
#include "gpu/shader/constant_buffer.h"

#include "gpu/gl/constant_storage.h"

namespace Media {
namespace {

constexpr const char* kConstantBufferCreateCall = "Direct3DService::Get().device->CreateBuffer";
constexpr const char* kConstantBufferCreatePlace = "Media::ConstantBufferCommon::create";

}  // namespace

void ConstantBufferCommon::create(ConstantBufferCommon& buffer, const void* data, uint32_t size) {
  // The old storage is dropped first, so if creation throws the buffer is left empty.
  buffer.storage_.reset();
  buffer.storage_ = std::make_shared<ConstantStorage>(data, size, kConstantBufferCreateCall, kConstantBufferCreatePlace);
}

void ConstantBufferCommon::update(const void* data) {
  if (storage_) storage_->update(data);
}

uint32_t ConstantBufferCommon::size() const { return storage_ ? storage_->size() : 0; }

}  // namespace Media
