#include "gpu/gl/quad_draw_set.h"

#include <algorithm>

#include "gpu/device_work.h"
#include "gpu/direct3d_service.h"
#include "gpu/gl/gl_context.h"
#include "gpu/gl/gl_device.h"
#include "gpu/gl/gl_error.h"
#include "gpu/gl/program_bindings.h"
#include "gpu/shader/builtin_shader_code.h"
#include "gpu/shader/pixel_shader.h"
#include "system/object_run_budget.h"

namespace Media {
namespace {

constexpr const char* kQuadDrawSetPlace = "Media::QuadDrawSet::QuadDrawSet";

constexpr float kPositionQuad[4][3] = {
    {-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
constexpr float kTexturedQuad[4][7] = {
    {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f},
    {1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f},
    {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
    {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f},
};
static_assert(sizeof(kPositionQuad) == 4 * QuadDrawSet::kPositionStride);
static_assert(sizeof(kTexturedQuad) == 4 * QuadDrawSet::kTexturedStride);

void loadBuiltin(VertexShader& shader, const char* name) {
  const BuiltinShaderCode& code = findBuiltinShaderCode(name);
  shader.loadFromMemory(code.code, code.size);
}

Gl::Object makeBuffer(uint64_t deviceId, const void* data, GLsizeiptr size) {
  Gl::clearErrors();
  Gl::Object buffer = Gl::Object::create(Gl::ObjectType::Buffer, deviceId);
  glNamedBufferStorage(buffer.name(), size, data, 0);
  Gl::checkError("Direct3DService::Get().device->CreateBuffer", kQuadDrawSetPlace);
  return buffer;
}

}  // namespace

QuadDrawSet::QuadDrawSet() {
  loadBuiltin(positionShader_, "quad_position_vs");
  loadBuiltin(texturedShader_, "quad_texcoord_vs");
  GlDevice* device = GlDevice::live();
  device->current();
  positionQuad_ = makeBuffer(device->id(), kPositionQuad, sizeof(kPositionQuad));
  texturedQuad_ = makeBuffer(device->id(), kTexturedQuad, sizeof(kTexturedQuad));
  // Made once per device: other threads' contexts may draw with the quads at once.
  glFinish();
}

void QuadDrawSet::draw(PixelShader& shader, bool textured, const BlendState* blend,
                       const float* blendFactor) {
  GlContext& context = Direct3DService::Get().context();
  // The quad covers the whole target, each pixel at its pass's cost.
  const uint64_t width = context.targetWidth();
  const uint64_t height = context.targetHeight();
  const uint64_t perPixel = DeviceWork::samplesPerPixel();
  // In a script's run the run's meter takes the pieces; outside one the pass hands its
  // pieces to the device itself, so that its frame can be given up between two.
  const bool metered = DeviceWork::metered();
  DeviceWork::LoosePieces loose([] { return System::ObjectRunBudget::spent(false); });
  const auto pieceReads = [&] { return metered ? DeviceWork::kPiecePixels : loose.reads(); };
  const DeviceWork::Tile first = DeviceWork::pieceTile(width, height, perPixel, pieceReads());
  const bool pieced = first.width < width || first.height < height;
  if (!pieced && !DeviceWork::admit({width * height * perPixel, 0, 2})) return;
  context.bindRasterizerState(rasterizer());
  context.bindBlendState(blend ? blend : noBlending(), blendFactor);
  (textured ? texturedShader_ : positionShader_).bind();
  shader.bind();
  if (textured)
    ProgramBindings::setVertexBuffer(texturedQuad(), kTexturedStride, 0);
  else
    ProgramBindings::setVertexBuffer(positionQuad(), kPositionStride, 0);
  const DrawPreparation preparation = ProgramBindings::prepareDraw();
  if (!pieced) {
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    return;
  }
  // A costly pass over a large target, drawn in pieces, each pixel once, by the piece that
  // holds it, as the whole quad draws it. Outside a script's run a piece is a comb
  // (DeviceWork::PieceComb): the same tile in each 64 rows of the target and across its
  // width, so that it keeps all of a software rasteriser's threads at work and costs what
  // the pass costs on average.
  // In a script's run each piece is admitted by the run's meter, which hands each to the
  // device and waits for the one before, and the pass stops once the run's time is up.
  // Outside one, the pieces are queued a few ahead of the device and sized by what the ones
  // before cost it (DeviceWork::LoosePieces). Once the work is given up the rest is left out.
  // The rasterizer state bound above has no scissor test: it is switched off again after.
  struct Scissor {
    Scissor() { glEnable(GL_SCISSOR_TEST); }
    ~Scissor() { glDisable(GL_SCISSOR_TEST); }
  } scissor;
  DeviceWork::PieceComb comb(width, height, perPixel, !metered);
  while (comb.next(pieceReads())) {
    const uint64_t pixels = comb.pixels();
    uint64_t teeth = 0;
    comb.teeth([&](const DeviceWork::Rect&) { ++teeth; });
    if (metered) {
      if (DeviceWork::stopped() || !DeviceWork::admit({pixels * perPixel, 0, 2 * teeth})) return;
    } else if (!loose.goOn()) {
      return;
    }
    // Each piece after the first follows a flush.
    context.refreshShadersAfterDeletions();
    comb.teeth([](const DeviceWork::Rect& tooth) {
      glScissor(static_cast<GLint>(tooth.x), static_cast<GLint>(tooth.y),
                static_cast<GLsizei>(tooth.width), static_cast<GLsizei>(tooth.height));
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    });
    if (!metered && !loose.handOver(pixels * perPixel)) return;
  }
}

}  // namespace Media
