/*
 * Keeps what the calling thread has bound for shaders and turns it into GL state when a draw or
 * dispatch needs it. Textures, samplers and images go to their units at once, whereas constant
 * buffers are only noted in a table kept with the context. prepareDraw and dispatch then bind the
 * constants of the programs in use and move textures and samplers to the units these programs
 * read. A dispatch also fences the images bound for writing, so that other contexts can wait for
 * them.
 */
#include "gpu/gl/program_bindings.h"

#include <array>
#include <atomic>

#include "gpu/device_work.h"
#include "gpu/gl/constant_storage.h"
#include "gpu/gl/gl_context.h"
#include "gpu/gl/gl_device.h"
#include "gpu/gl/gl_fence.h"
#include "gpu/gl/gl_pipeline_state.h"
#include "gpu/gl/gl_program.h"
#include "gpu/gl/gl_texture.h"
#include "gpu/gl/shader_program.h"
#include "gpu/shader/constant_buffer.h"
#include "system/exception.h"

namespace Media {
namespace {

// The stage's enum value is the index into the constants table.
constexpr std::size_t kStages = 3;
constexpr GLuint kMaxVertexAttributes = 16;

// The calling thread's bindings. It holds no GL object that outlives its context: the
// vertex array dies with the context, and buffers and textures are referred to weakly.
struct BindingTable : ContextLocal {
  // Every stage gets its full number of slots here, so setConstantBuffer needs to check the slot
  // only against kConstantSlots.
  BindingTable() {
    for (auto& stage : constants) stage.resize(ShaderReflection::kConstantSlots);
  }
  std::array<std::vector<std::weak_ptr<ConstantStorage>>, kStages> constants;
  // Mirrors the image units set through setUnorderedAccess, because dispatch has to find the
  // textures it may have written.
  std::array<std::weak_ptr<GpuTexture>, ShaderReflection::kImageSlots> images;
  GLuint layoutVertexArray = 0;
  // The id of the layout now in the vertex array. newLayoutId starts at 1, so 0 matches no layout
  // and the first use always applies one.
  uint64_t appliedLayout = 0;
};

// Only the address matters: it is the key of the table among the context's local objects.
const char kTableKey = 0;

GlContext& currentContext() {
  GlDevice* device = GlDevice::live();
  if (!device) throw System::makeException("Media::ShaderBindings", "graphics device not created.");
  return device->current();
}

BindingTable& tableOf(GlContext& context) {
  return static_cast<BindingTable&>(
      context.local(&kTableKey, [] { return std::make_unique<BindingTable>(); }));
}

// Leaves `unit` as the active texture unit, since these queries answer for the active one.
// moveToUnits sets unit 0 again when it is done.
GLint boundOnUnit(GLuint unit, GLenum query) {
  glActiveTexture(GL_TEXTURE0 + unit);
  GLint name = 0;
  glGetIntegerv(query, &name);
  return name;
}

// Puts the textures and samplers that the shader reads on a unit of another slot there.
void moveToUnits(const ShaderReflection& reflection, DrawPreparation& preparation) {
  for (const TextureUnitBinding& binding : reflection.textureUnits()) {
    // A shader that reads slot 2 through unit 5 gets the texture of unit 2 bound to unit 5 as
    // well.
    if (binding.unit != binding.textureSlot)
      glBindTextureUnit(binding.unit,
                        static_cast<GLuint>(boundOnUnit(binding.textureSlot, GL_TEXTURE_BINDING_2D)));
    // A negative sampler slot leaves the unit's own sampler in place.
    if (binding.samplerSlot >= 0 && static_cast<GLuint>(binding.samplerSlot) != binding.unit) {
      const GLint sampler = boundOnUnit(static_cast<GLuint>(binding.samplerSlot), GL_SAMPLER_BINDING);
      // The unit's present sampler has to be recorded before the bind below replaces it.
      preparation.keep(binding.unit,
                       static_cast<GLuint>(boundOnUnit(binding.unit, GL_SAMPLER_BINDING)));
      glBindSampler(binding.unit, static_cast<GLuint>(sampler));
    }
  }
  glActiveTexture(GL_TEXTURE0);
}

struct AttributeFormat {
  GLint components;
  GLenum type;
};

// Components and type of an input element's format; false for UNKNOWN.
bool attributeFormatOf(int32_t format, AttributeFormat& attribute) {
  switch (format) {
    case 41: attribute = {1, GL_FLOAT}; return true;         // R32_FLOAT
    case 42: attribute = {1, GL_UNSIGNED_INT}; return true;  // R32_UINT
    case 43: attribute = {1, GL_INT}; return true;           // R32_SINT
    case 16: attribute = {2, GL_FLOAT}; return true;         // R32G32_FLOAT
    case 17: attribute = {2, GL_UNSIGNED_INT}; return true;
    case 18: attribute = {2, GL_INT}; return true;
    case 6: attribute = {3, GL_FLOAT}; return true;          // R32G32B32_FLOAT
    case 7: attribute = {3, GL_UNSIGNED_INT}; return true;
    case 8: attribute = {3, GL_INT}; return true;
    case 2: attribute = {4, GL_FLOAT}; return true;          // R32G32B32A32_FLOAT
    case 3: attribute = {4, GL_UNSIGNED_INT}; return true;
    case 4: attribute = {4, GL_INT}; return true;
    default: return false;
  }
}

// The vertex array is reused for every layout, so all attributes are switched off first; otherwise
// one left from a longer layout would still be read.
void applyLayout(GLuint vertexArray, const std::vector<InputElement>& layout) {
  for (GLuint location = 0; location < kMaxVertexAttributes; ++location)
    glDisableVertexArrayAttrib(vertexArray, location);
  for (const InputElement& element : layout) {
    AttributeFormat attribute;
    if (!attributeFormatOf(element.format, attribute) || element.location >= kMaxVertexAttributes)
      continue;
    glEnableVertexArrayAttrib(vertexArray, element.location);
    if (attribute.type == GL_FLOAT)
      glVertexArrayAttribFormat(vertexArray, element.location, attribute.components, GL_FLOAT,
                                GL_FALSE, element.alignedByteOffset);
    else
      glVertexArrayAttribIFormat(vertexArray, element.location, attribute.components,
                                 attribute.type, element.alignedByteOffset);
    // setVertexBuffer fills binding 0, so elements of input slot 0 read from its buffer.
    glVertexArrayAttribBinding(vertexArray, element.location, element.inputSlot);
  }
}

// Called by both useVertexShader and setVertexBuffer, so either may come first.
void ensureLayoutVertexArray(BindingTable& table) {
  if (table.layoutVertexArray == 0) glCreateVertexArrays(1, &table.layoutVertexArray);
}

}  // namespace

// Goes backwards because a unit may have been moved twice, by the vertex and then the pixel
// shader: with A and then B recorded for it, B is restored first and A, the original, last.
DrawPreparation::~DrawPreparation() {
  for (auto it = restore_.rbegin(); it != restore_.rend(); ++it) glBindSampler(it->unit, it->sampler);
}

// Makes no GL binding; the next prepareDraw or dispatch does. The table holds the storage weakly,
// so it does not keep a released buffer alive, and null empties the slot.
void ShaderBindings::setConstantBuffer(ShaderStage stage, uint32_t slot,
                                       const ConstantBufferCommon* buffer) {
  if (slot >= ShaderReflection::kConstantSlots) return;
  BindingTable& table = tableOf(currentContext());
  table.constants[static_cast<std::size_t>(stage)][slot] =
      buffer ? buffer->storage() : std::shared_ptr<ConstantStorage>();
}

void ShaderBindings::setShaderResource(uint32_t slot, const ShaderResourceView* view) {
  // Called for its effect alone: without a device it throws before any GL call is made.
  currentContext();
  if (view)
    bindTextureUnit(*view, slot);
  else
    glBindTextureUnit(slot, 0);
}

void ShaderBindings::setSampler(uint32_t slot, const SamplerState* sampler) {
  GlContext& context = currentContext();
  if (slot == 0) {
    context.bindPixelSampler0(sampler);
  } else if (sampler) {
    bindSampler(*sampler, slot);
  } else {
    glBindSampler(slot, 0);
  }
}

void ShaderBindings::setBlendState(const BlendState* state, const float* blendFactor) {
  currentContext().bindBlendState(state, blendFactor);
}

void ShaderBindings::setRasterizerState(const RasterizerState* state) {
  currentContext().bindRasterizerState(state);
}

void ShaderBindings::setUnorderedAccess(uint32_t slot, const UnorderedAccessView* view) {
  if (slot >= ShaderReflection::kImageSlots) return;
  BindingTable& table = tableOf(currentContext());
  if (view) {
    bindImageUnit(*view, slot);
    table.images[slot] = view->texture();
  } else {
    // Texture 0 empties the unit; the other arguments merely have to be valid.
    glBindImageTexture(slot, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R8);
    table.images[slot].reset();
  }
}

void ProgramBindings::useVertexShader(ShaderProgram& program, const std::vector<InputElement>& layout,
                                     uint64_t layoutId) {
  GlContext& context = currentContext();
  BindingTable& table = tableOf(context);
  program.program().waitReady();
  context.useVertexProgram(&program, program.program().name());
  // prepareDraw handles the stage only while this pointer equals the cache's vertexShader.
  context.stateCache().vertexProgram = &program;
  ensureLayoutVertexArray(table);
  glBindVertexArray(table.layoutVertexArray);
  // Layouts are compared by id, not by content, so a changed layout needs a new id from
  // newLayoutId.
  if (table.appliedLayout != layoutId) {
    applyLayout(table.layoutVertexArray, layout);
    table.appliedLayout = layoutId;
  }
}

void ProgramBindings::usePixelShader(ShaderProgram& program) {
  GlContext& context = currentContext();
  program.program().waitReady();
  context.usePixelProgram(&program, program.program().name());
  context.stateCache().pixelProgram = &program;
}

// The buffer stays attached when the layout changes, since applyLayout touches only the attributes
// and not the binding's buffer.
void ProgramBindings::setVertexBuffer(GLuint buffer, uint32_t stride, uint32_t offset) {
  BindingTable& table = tableOf(currentContext());
  ensureLayoutVertexArray(table);
  glVertexArrayVertexBuffer(table.layoutVertexArray, 0, buffer, offset,
                            static_cast<GLsizei>(stride));
}

// The caller must keep the result until its draw calls are issued, because its destructor puts the
// moved samplers back.
DrawPreparation ProgramBindings::prepareDraw() {
  GlContext& context = currentContext();
  BindingTable& table = tableOf(context);
  StateCache& cache = context.stateCache();
  DrawPreparation preparation;
  // A program bound by other code is not one of these; a destroyed one has left the cache.
  ShaderProgram* vertex = cache.vertexProgram.load();
  if (vertex && cache.vertexShader.load() == vertex) {
    vertex->bindConstants(table.constants[static_cast<std::size_t>(ShaderStage::Vertex)]);
    moveToUnits(vertex->reflection(), preparation);
  }
  ShaderProgram* pixel = cache.pixelProgram.load();
  if (pixel && cache.pixelShader.load() == pixel) {
    // A mask keeps the shader's alpha: its variant writes alpha into the stored channel.
    if (context.alphaOnlyTarget()) {
      const GlProgram& mask = pixel->maskProgram();
      mask.waitReady();
      context.usePixelProgram(pixel, mask.name(), true);
    } else {
      // Selected again even without a mask, as an earlier draw into one may have left the mask
      // variant in use.
      context.usePixelProgram(pixel, pixel->program().name());
    }
    pixel->bindConstants(table.constants[static_cast<std::size_t>(ShaderStage::Pixel)]);
    moveToUnits(pixel->reflection(), preparation);
  }
  // After the waits above, which may flush.
  context.refreshShadersAfterDeletions();
  return preparation;
}

void ProgramBindings::dispatch(ShaderProgram& program, uint32_t x, uint32_t y, uint32_t z) {
  GlContext& context = currentContext();
  // Each invocation counts as a pixel.
  if (DeviceWork::metered()) {
    const auto& size = program.reflection().threadGroupSize();
    // Widened to 64 bits before multiplying. For example, 4 x 2 x 1 groups of 8 x 8 x 1 count as
    // 512 invocations.
    const uint64_t invocations = uint64_t{x} * y * z * size[0] * size[1] * size[2];
    if (!DeviceWork::admit({invocations, 0, 0})) return;
  }
  BindingTable& table = tableOf(context);
  program.program().waitReady();
  context.useComputeProgram(&program, program.program().name());
  context.stateCache().computeProgram = &program;
  {
    // The inner block ends right after the dispatch, which restores the samplers before anything
    // else runs.
    DrawPreparation preparation;
    program.bindConstants(table.constants[static_cast<std::size_t>(ShaderStage::Compute)]);
    moveToUnits(program.reflection(), preparation);
    context.refreshShadersAfterDeletions();
    glDispatchCompute(x, y, z);
  }
  // The dispatch's writes become visible to what follows, in this and in other contexts.
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
  std::shared_ptr<GlFence> fence;
  // Every live image in the table is marked, whether or not this shader stored into it. They share
  // one fence, inserted after the dispatch and only if there is such an image.
  for (auto& image : table.images) {
    std::shared_ptr<GpuTexture> texture = image.lock();
    if (!texture) continue;
    if (!fence) fence = GlFence::insert();
    texture->markWritten(fence);
  }
}

// Answers from what is bound, not from what the shader does, so true means only that stores are
// possible.
bool ProgramBindings::drawStoresImages() {
  GlContext& context = currentContext();
  if (context.hasBoundImageOutputs()) return true;
  const BindingTable& table = tableOf(context);
  for (const auto& image : table.images)
    if (!image.expired()) return true;
  return false;
}

// The counter is atomic and shared by all threads, so no two layouts get the same id.
uint64_t ProgramBindings::newLayoutId() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

}  // namespace Media
