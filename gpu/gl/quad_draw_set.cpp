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
  // In a script's run the run's meter takes the pieces; outside one the pass hands each
  // piece to the device itself, so that its frame can be given up between two.
  const bool metered = DeviceWork::metered();
  const DeviceWork::Tile tile = DeviceWork::pieceTile(
      width, height, perPixel, metered ? DeviceWork::kPiecePixels : DeviceWork::loosePieceReads());
  const bool pieced = tile.width < width || tile.height < height;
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
  // A costly pass over a large target, drawn in pieces (bands of rows, or tiles), each pixel
  // once, by the piece that holds it, as the whole quad draws it. In a script's run each
  // piece is admitted by the run's meter, which hands each to the device and waits for the
  // one before, and the pass stops once the run's time is up. Outside one, each piece is
  // handed to the device with the one before it still at work, and the pass waits for that
  // one, looking every few milliseconds whether its work was given up: then the rest is
  // left out, and at most one piece goes on on the device.
  // The rasterizer state bound above has no scissor test: it is switched off again after.
  struct Scissor {
    Scissor() { glEnable(GL_SCISSOR_TEST); }
    ~Scissor() { glDisable(GL_SCISSOR_TEST); }
  } scissor;
  const auto givenUp = [] { return System::ObjectRunBudget::spent(false); };
  DeviceWork::Ticket before;
  for (uint64_t top = 0; top < height; top += tile.height) {
    const uint64_t rows = std::min(tile.height, height - top);
    for (uint64_t left = 0; left < width; left += tile.width) {
      const uint64_t columns = std::min(tile.width, width - left);
      if (metered) {
        if (DeviceWork::stopped() || !DeviceWork::admit({columns * rows * perPixel, 0, 2}))
          return;
      } else if (givenUp()) {
        return;
      }
      glScissor(static_cast<GLint>(left), static_cast<GLint>(top), static_cast<GLsizei>(columns),
                static_cast<GLsizei>(rows));
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      if (metered) continue;
      DeviceWork::Ticket queued = DeviceWork::handOver();
      if (!DeviceWork::wait(before, givenUp)) return;
      before = std::move(queued);
    }
  }
}

}  // namespace Media
