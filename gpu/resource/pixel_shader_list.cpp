/*
 * Sets up the quads, the constant buffer and the built-in pixel shaders that drawing code shares.
 * The constructor makes the quads and the buffer first, then the 3-D set, then loads the entries
 * by name. Shared constants go through a CPU copy, which has to be filled before
 * uploadSharedConstants sends it on.
 */
#include "gpu/resource/pixel_shader_list.h"

#include "gpu/shader/builtin_shader_code.h"
#include "gpu/shader/vertex_list.h"

namespace Resource {
namespace {

// The order must match the Entry enum, whose numbers index this table and the shaders alike. One
// name too many does not compile, but one too few leaves a null pointer at the end.
constexpr const char* kEntryNames[PixelShaderList::kEntryCount] = {
    "input_transform_ps", "output_transform_ps", "copy_ps", "fill_ps", "white_ps",
    "copy_offset_ps", "copy_offset_clamp_ps", "copy_two_targets_ps", "coverage_color_ps",
    "opacity_ps", "opacity_offset_ps", "sampled_copy_ps", "premultiply_ps", "unpremultiply_ps",
    "opaque_copy_ps", "clamp_to_alpha_ps", "saturate_ps", "box_reduce_h_ps", "box_reduce_v_ps",
    "resample_ps", "bright_pass_ps", "exponential_ps", "logarithmic_ps", "luminance_key_ps",
    "blend_mode_ps", "blend_mode_offset_ps",
};

}  // namespace

const char* PixelShaderList::entryName(int index) {
  return index >= 0 && index < kEntryCount ? kEntryNames[index] : "";
}

PixelShaderList::PixelShaderList() {
  const float positions[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
  Media::VertexBufferCommon::create(positionQuad_, positions, 4, sizeof(positions[0]));
  // The vertical texture coordinate runs against y: it is 0 at y = 1, which puts the first row of
  // an image at the top.
  const Media::XYZ_UV textured[4] = {{-1, -1, 0, 0, 1, 1, 0},
                                     {1, -1, 0, 1, 1, 1, 0},
                                     {-1, 1, 0, 0, 0, 1, 0},
                                     {1, 1, 0, 1, 0, 1, 0}};
  Media::VertexBufferCommon::create(texturedQuad_, textured, 4, sizeof(Media::XYZ_UV));
  Media::ConstantBufferCommon::create(sharedBuffer_, sharedCopy_.data(), kSharedConstantBytes);

  // The 3-D set waits on its own thread for its build to be released; the entries load
  // here in order.
  constexpr std::chrono::milliseconds kSet3dBuildDelay(2000);
  set3d_ = std::make_unique<Shader3dSetBuild>(kSet3dBuildDelay);
  for (int i = 0; i < kEntryCount; ++i) {
    const auto& code = Media::findBuiltinShaderCode(kEntryNames[i]);
    entries_[static_cast<std::size_t>(i)].loadFromMemory(code.code, code.size);
  }
}

PixelShaderList::~PixelShaderList() = default;

Media::ConstantBufferCommon& PixelShaderList::uploadSharedConstants() {
  // No size is passed, so the copy must already hold everything the draw will read.
  sharedBuffer_.update(sharedCopy_.data());
  return sharedBuffer_;
}

}  // namespace Resource
