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

// The rows of the squares a software rasteriser shares among its threads: the teeth of a
// piece's comb are this far apart.
constexpr uint64_t kCombRows = 64;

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
  // holds it, as the whole quad draws it. Outside a script's run a piece is a comb: the same
  // band of rows, or tile, in each 64 rows of the target, so that it touches the squares of
  // a software rasteriser in every row of them and keeps all its threads at work, where a
  // band of the target alone touched one row of squares, and some threads waited for the
  // others at each piece's end.
  // In a script's run each piece is admitted by the run's meter, which hands each to the
  // device and waits for the one before, and the pass stops once the run's time is up.
  // Outside one, the pieces are queued a few ahead of the device and sized by what the ones
  // before cost it (DeviceWork::LoosePieces): each band is shaped from the pieces' size as
  // it begins, and each tile in it as wide as the next piece's reads allow. Once the work is
  // given up the rest is left out.
  // The rasterizer state bound above has no scissor test: it is switched off again after.
  struct Scissor {
    Scissor() { glEnable(GL_SCISSOR_TEST); }
    ~Scissor() { glDisable(GL_SCISSOR_TEST); }
  } scissor;
  // A script's run hands each piece over by itself and waits for it: its pieces are bands
  // of the target, or tiles, a comb of one tooth.
  const uint64_t spacing = metered ? std::max<uint64_t>(height, 1) : kCombRows;
  const uint64_t teeth = (height + spacing - 1) / spacing;
  const uint64_t combRows = std::min(height, spacing);
  const auto toothReads = [&] { return std::max<uint64_t>(pieceReads() / teeth, 1); };
  for (uint64_t top = 0; top < combRows;) {
    const uint64_t rows =
        DeviceWork::pieceTile(width, combRows - top, perPixel, toothReads()).height;
    for (uint64_t left = 0; left < width;) {
      const uint64_t columns = std::min(
          width - left, DeviceWork::pieceTile(width, rows, perPixel, toothReads()).width);
      // The comb's teeth, the last cut by the target's end.
      uint64_t pixels = 0;
      for (uint64_t tooth = top; tooth < height; tooth += spacing)
        pixels += columns * std::min(rows, height - tooth);
      if (metered) {
        if (DeviceWork::stopped() || !DeviceWork::admit({pixels * perPixel, 0, 2 * teeth}))
          return;
      } else if (!loose.goOn()) {
        return;
      }
      for (uint64_t tooth = top; tooth < height; tooth += spacing) {
        glScissor(static_cast<GLint>(left), static_cast<GLint>(tooth),
                  static_cast<GLsizei>(columns),
                  static_cast<GLsizei>(std::min(rows, height - tooth)));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      }
      left += columns;
      if (!metered && !loose.handOver(pixels * perPixel)) return;
    }
    top += rows;
  }
}

}  // namespace Media
