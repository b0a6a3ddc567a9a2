#include "gpu/resource/shader_3d_set.h"

#include <atomic>

#include "gpu/shader/builtin_shader_code.h"
#include "system/exception.h"

namespace Resource {
namespace {

std::atomic<Shader3dSet*> liveSet{nullptr};

// The code of each shader by its entry or index.
constexpr const char* kPixelShaderNames[Shader3dSet::kPixelShaderCount] = {
    "object_flat_uv_ps",     "object_depth_uv_ps",    "object_normal_uv_ps",
    "lighting_ps",           "transparent_resolve_ps", "object_flat_color_ps",
    "object_depth_color_ps", "object_normal_color_ps",
};
constexpr const char* kVertexShaderNames[Shader3dSet::kVertexShaderCount] = {
    "object_flat_uv_vs",    "object_depth_uv_vs",     "object_normal_uv_vs",
    "object_flat_color_vs", "object_depth_color_vs",  "object_normal_color_vs",
    "object_full_target_vs",
};

// Loads a shader of the built-in code once; a failed load leaves the flag unset.
template <class Shader>
Shader& loadOnce(Shader& shader, std::once_flag& flag, const char* name) {
  std::call_once(flag, [&] {
    const Media::BuiltinShaderCode& code = Media::findBuiltinShaderCode(name);
    shader.loadFromMemory(code.code, code.size);
  });
  return shader;
}

}  // namespace

Shader3dSet::Shader3dSet() {
  constexpr const char* kPlace = "Resource::Shader3dSet::Shader3dSet";
  if (liveSet.load() != nullptr)
    throw System::makeException(kPlace, "another 3-D shader set already exists.");
  vertexListQuad_.allocateCpuCopy(4, kQuadStride);
  vertexListNormalQuad_.allocateCpuCopy(4, kNormalQuadStride);
  Media::ConstantBufferCommon::create(constantBuffer_, &constants_, sizeof(constants_));
  Shader3dSet* expected = nullptr;
  if (!liveSet.compare_exchange_strong(expected, this))
    throw System::makeException(kPlace, "another 3-D shader set already exists.");
}

Shader3dSet::~Shader3dSet() {
  Shader3dSet* self = this;
  liveSet.compare_exchange_strong(self, nullptr);
}

Shader3dSet& Shader3dSet::Get() {
  Shader3dSet* set = liveSet.load();
  if (!set)
    throw System::makeException("Resource::Shader3dSet::Get", "the 3-D shader set has not been created.");
  return *set;
}

Media::PixelShader& Shader3dSet::pixelShader(std::size_t entry) {
  if (entry < kFirstPixelEntry || entry >= kFirstPixelEntry + kPixelShaderCount)
    throw System::makeException("Resource::Shader3dSet::pixelShader", "no such 3-D pixel shader.");
  const std::size_t at = entry - kFirstPixelEntry;
  return loadOnce(pixelShaders_[at], pixelLoads_[at], kPixelShaderNames[at]);
}

Media::VertexShader& Shader3dSet::vertexShader(std::size_t index) {
  if (index >= kVertexShaderCount)
    throw System::makeException("Resource::Shader3dSet::vertexShader", "no such 3-D vertex shader.");
  return loadOnce(vertexShaders_[index], vertexLoads_[index], kVertexShaderNames[index]);
}

Media::PixelShader& Shader3dSet::flatUvSingleSample() {
  return loadOnce(flatUvSingleSample_, variantLoads_[0], "object_flat_uv_single_ps");
}

Media::PixelShader& Shader3dSet::flatUvSmallFootprint() {
  return loadOnce(flatUvSmallFootprint_, variantLoads_[1], "object_flat_uv_small_ps");
}

Media::PixelShader& Shader3dSet::flatPackedPairs() {
  return loadOnce(flatPackedPairs_, variantLoads_[2], "object_flat_packed_pair_ps");
}

Media::PixelShader& Shader3dSet::flatPackedPairsNearest() {
  return loadOnce(flatPackedPairsNearest_, variantLoads_[3], "object_flat_packed_pair_nearest_ps");
}

}  // namespace Resource
