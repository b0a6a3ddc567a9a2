/*
 * Lays a CPU-drawn picture over a rectangle of a GPU image: the pixels are uploaded into a
 * texture, then drawn as a four-vertex strip whose viewport is that rectangle. The texture belongs
 * to the thread's innermost OverlayPictureScope when the picture fits it, and otherwise to this
 * one call. The two programs are shared by all threads under a mutex and rebuilt when the device
 * id changes, while the scope pointer is per thread and needs no lock.
 */
#include "gpu/gl/picture_overlay.h"

#include <memory>
#include <mutex>
#include <utility>

#include "gpu/device_work.h"
#include "gpu/direct3d_service.h"
#include "gpu/gl/gl_context.h"
#include "gpu/gl/gl_device.h"
#include "gpu/gl/gl_program.h"
#include "gpu/gl/gl_texture.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/blend_state_list.h"
#include "gpu/shader/pipeline_state.h"

namespace Media {
namespace {

constexpr const char* kUploadPlace = "Media::RenderTargetDirect3D::clearTarget";

// The drawn picture at its place in the image; a mask takes its coverage in red, with the
// alpha that the "over" blend multiplies the mask by.
constexpr const char* kPixelSource = R"(#version 450 core
layout(binding = 0) uniform sampler2D picture;
layout(location = 0) uniform ivec2 offset;
layout(location = 1) uniform int alphaOnly;
layout(location = 0) out vec4 result;
void main() {
  vec4 c = texelFetch(picture, ivec2(gl_FragCoord.xy) - offset, 0);
  result = alphaOnly != 0 ? vec4(c.a, 0.0, 0.0, c.a) : c;
}
)";

// The programs that lay pictures over images, made once per device.
struct OverPrograms {
  uint64_t deviceId = 0;
  std::unique_ptr<GlProgram> vertex;
  std::unique_ptr<GlProgram> pixel;
};

std::mutex overProgramsMutex;
std::unique_ptr<OverPrograms> overPrograms;

// The new set replaces the old one only after both programs were made, so a constructor that
// throws leaves overPrograms as it was.
OverPrograms& programsFor(GlDevice& device) {
  std::lock_guard lock(overProgramsMutex);
  if (!overPrograms || overPrograms->deviceId != device.id()) {
    auto programs = std::make_unique<OverPrograms>();
    programs->deviceId = device.id();
    programs->vertex = std::make_unique<GlProgram>(GL_VERTEX_SHADER, kFullTargetVertexSource, kUploadPlace);
    programs->pixel = std::make_unique<GlProgram>(GL_FRAGMENT_SHADER, kPixelSource, kUploadPlace);
    overPrograms = std::move(programs);
  }
  return *overPrograms;
}

const BlendState& premultipliedOver() {
  static const BlendState state{Shader::BlendStateList::description(0)};
  return state;
}

thread_local OverlayPictureScope* threadPictureScope = nullptr;

const RasterizerState& solidWithoutCulling() {
  static const RasterizerState state{RasterizerDescription{FillMode::SOLID, CullMode::NONE}};
  return state;
}

}  // namespace

// Becomes the thread's current scope and remembers the one before, which the destructor puts back.
// Scopes must therefore end on their own thread, in reverse order of their start.
OverlayPictureScope::OverlayPictureScope(uint32_t width, uint32_t height)
    : width_(width), height_(height), saved_(std::exchange(threadPictureScope, this)) {}

OverlayPictureScope::~OverlayPictureScope() { threadPictureScope = saved_; }

void overlayPicture(ResourceBuffer& buffer, uint32_t x, uint32_t y, uint32_t width,
                    uint32_t height, const uint8_t* pixels, uint64_t stride) {
  // Cairo's premultiplied ARGB words are B, G, R, A bytes in memory.
  GpuTexture::Description description;
  description.width = width;
  description.height = height;
  description.format = DxgiFormat::B8G8R8A8_UNORM;
  // The last row counts only its pixels, not its padding: 100 x 50 pixels with a stride of 512
  // need 512 * 49 + 400 = 25488 bytes.
  const TextureData data{pixels, stride, stride * (height - 1) + uint64_t{width} * 4};
  OverlayPictureScope* scope = threadPictureScope;
  // Both sides must fit: in a scope of 1024 x 1024, a picture of 1200 x 10 gets a texture of its
  // own.
  const bool fitsScope = scope && width <= scope->width_ && height <= scope->height_;
  std::shared_ptr<GpuTexture> picture;
  if (fitsScope && scope->picture_) {
    // The driver orders the upload after the draws queued that read the texture.
    picture = scope->picture_;
    picture->waitReady();
    picture->upload(0, 0, width, height, data, picture->info(), "glTextureSubImage2D",
                    kUploadPlace);
  } else if (fitsScope) {
    description.width = scope->width_;
    description.height = scope->height_;
    // Made at the scope's size, not the picture's, so that later, larger pictures fit too. Texels
    // beyond the uploaded rectangle are never fetched, since the viewport ends with the picture.
    picture = GpuTexture::create(description, nullptr, "glTextureStorage2D", kUploadPlace);
    picture->upload(0, 0, width, height, data, picture->info(), "glTextureSubImage2D",
                    kUploadPlace);
    // Kept only once the upload has succeeded.
    scope->picture_ = picture;
  } else {
    picture = GpuTexture::create(description, &data, "glTextureSubImage2D", kUploadPlace);
  }

  Direct3DService& service = Direct3DService::Get();
  GlContext& context = service.context();
  OverPrograms& programs = programsFor(service.device());
  programs.vertex->waitReady();
  programs.pixel->waitReady();
  const auto target = buffer.createRenderTargetView();
  // Refused work leaves before any output or state is bound, so the image stays unchanged.
  if (!DeviceWork::admit({uint64_t{width} * height, 0, 2})) return;
  context.bindOutputs(*target);
  glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width),
             static_cast<GLsizei>(height));
  context.bindRasterizerState(&solidWithoutCulling());
  context.bindBlendState(&premultipliedOver(), nullptr);
  context.useVertexProgram(programs.vertex.get(), programs.vertex->name());
  context.usePixelProgram(programs.pixel.get(), programs.pixel->name());
  // With the offset (10, 20), the target's pixel (12, 20) fetches texel (2, 0) of the picture.
  glProgramUniform2i(programs.pixel->name(), 0, static_cast<GLint>(x), static_cast<GLint>(y));
  glProgramUniform1i(programs.pixel->name(), 1, target->texture()->info().alphaOnly ? 1 : 0);
  glBindVertexArray(context.emptyVertexArray());
  picture->waitReady();
  context.refreshShadersAfterDeletions();
  glBindTextureUnit(0, picture->name());
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindTextureUnit(0, 0);
  // Unbinding the target publishes the draw to other contexts.
  context.unbindOutputs();
}

}  // namespace Media
