// The shader sets of the decoration, deformation and processing filters: each kind's shaders
// load with the inputs and constant layout that the filter's body binds and fills; an
// effect of another kind leaves a set as it is.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "builtin/filter/bevel_filter.h"
#include "builtin/filter/border_filter.h"
#include "builtin/filter/color_shift_filter.h"
#include "builtin/filter/deinterlace_filter.h"
#include "builtin/filter/displacement_filter.h"
#include "builtin/filter/mosaic_filter.h"
#include "builtin/filter/noise_filter.h"
#include "builtin/filter/noise_reduction_filter.h"
#include "builtin/filter/polar_filter.h"
#include "builtin/filter/raster_filter.h"
#include "builtin/filter/ripple_filter.h"
#include "builtin/filter/shape_filter.h"
#include "gpu/gpu_test_support.h"
#include "gpu/shader/shader_reflection.h"

namespace {

using namespace Effect;

// An effect of another kind has no set of this kind: the one held stays.
TEST(FilterShaderSetTest, AnEffectOfAnotherKindLeavesTheSetAsItIs) {
  // Both filters create their sets first, so the mosaic does have something to offer and the
  // ripple has something to lose.
  RippleFilter ripple;
  ripple.createResource();
  MosaicFilter mosaic;
  mosaic.createResource();
  // Taken before the call, so the comparison shows that the ripple still holds the very same set
  // and not merely an equal one.
  const auto own = ripple.sharedResource();
  ripple.shareResource(mosaic);
  EXPECT_EQ(ripple.sharedResource(), own);
}

// What one shader declares: the texture and sampler registers it reads, and the members of
// "constant0" with their byte offsets.
struct ShaderRow {
  // Sets, so the order in which the reflection lists the units does not matter, nor does a
  // register that appears in several of them.
  std::set<uint32_t> textures;
  // Signed because a unit without a sampler has a negative slot; such units are left out of this
  // set.
  std::set<int32_t> samplers;
  // A vector, because here the order counts: members are compared in the order the reflection
  // gives them.
  std::vector<std::pair<std::string, uint32_t>> constants;
};

struct FilterShaderSetKindRow {
  const char* name;
  std::function<std::shared_ptr<FilterShaderSet>()> make;
  // 0 for a kind without a buffer of its own, which uses the shared one of 16 bytes.
  uint32_t constantBytes;
  // One row per shader, matched by index with the order in which the set creates them.
  std::vector<ShaderRow> shaders;
};

// Gives a function that makes a set through a filter, the way the effect itself obtains one. The
// filter is gone when the function returns, and the shared pointer alone keeps the set alive.
// createResource has to come first, as it provides the set that sharedResource hands out.
template <class Filter>
std::function<std::shared_ptr<FilterShaderSet>()> maker() {
  return [] {
    Filter filter;
    filter.createResource();
    return std::shared_ptr<FilterShaderSet>(filter.sharedResource());
  };
}

class FilterShaderLoadTest : public TestSupport::GpuTest {};

TEST_F(FilterShaderLoadTest, EveryKindsShadersDeclareTheInputsAndConstantsItsBodyUses) {
  // Both displacement shaders declare the same block, so they share this list. Its last member
  // starts at 32 and takes 4 bytes; the end at 36 rounds up to the 48 bytes given in the row.
  const std::vector<std::pair<std::string, uint32_t>> displacement = {
      {"offset", 0},  {"len", 8},     {"inverseMaskSize", 16},
      {"angleS", 24}, {"angleC", 28}, {"type", 32}};
  // The four floats of "color" fill the first 16 bytes, and "limit" at 48 opens a fourth group of
  // 16, hence 64 bytes.
  const std::vector<std::pair<std::string, uint32_t>> border = {
      {"color", 0},  {"offset", 16},       {"step", 24}, {"ratio", 32},
      {"range", 40}, {"inverseRange", 44}, {"limit", 48}};
  // Shared by all four raster shaders; they differ in their inputs, as the last two also read
  // texture 1.
  const std::vector<std::pair<std::string, uint32_t>> raster = {
      {"type", 0}, {"length", 4}, {"cycle", 8}, {"PI2divideRange", 12}, {"divideRange", 16}};
  const FilterShaderSetKindRow kinds[] = {
      {"ripple",
       maker<RippleFilter>(),
       32,
       {{{0},
         {0},
         {{"center", 0},
          {"multiply", 8},
          {"offset", 16},
          {"rippleNum", 20},
          {"interval", 24},
          {"amplifier", 28}}}}},
      {"displacement",
       maker<DisplacementFilter>(),
       48,
       {{{0, 1}, {0}, displacement}, {{0, 1}, {0}, displacement}}},
      {"noise",
       maker<NoiseFilter>(),
       48,
       {{{0},
         {0},
         {{"step", 0},
          {"type", 12},
          {"offset", 16},
          {"cycle", 24},
          {"accelerate", 32},
          {"level", 36},
          {"limit", 40},
          {"limitRatio", 44}}}}},
      {"border", maker<BorderFilter>(), 64, {{{0}, {}, border}, {{0}, {0}, border}}},
      {"bevel",
       maker<BevelFilter>(),
       16,
       {{{0}, {}, {{"step", 0}, {"depth", 8}, {"sampleNum", 12}}}}},
      {"raster",
       maker<RasterFilter>(),
       32,
       {{{0}, {}, raster}, {{0}, {}, raster}, {{0, 1}, {}, raster}, {{0, 1}, {}, raster}}},
      {"polar",
       maker<PolarFilter>(),
       32,
       {{{0},
         {0},
         {{"rsize", 0},
          {"offset", 4},
          {"pix", 8},
          {"pia", 12},
          {"pio", 16},
          {"kx", 20},
          {"ky", 24}}}}},
      {"colour shift",
       maker<ColorShiftFilter>(),
       48,
       {{{0},
         {0},
         {{"inverseSize", 0},
          {"offset", 8},
          {"offsetR", 16},
          {"offsetG", 24},
          {"offsetB", 32},
          {"alpha", 40},
          {"mode", 44}}}}},
      {"noise reduction",
       maker<NoiseReductionFilter>(),
       0,
       {{{0}, {}, {{"range", 0}, {"level", 4}, {"limit", 8}}}}},
      {"mosaic", maker<MosaicFilter>(), 0, {{{0}, {}, {{"offset", 0}, {"length", 8}}}}},
      {"sharpen", maker<ShapeFilter>(), 0, {{{0, 1}, {}, {{"level", 0}}}}},
      {"deinterlace", maker<DeinterlaceFilter>(), 0, {{{0}, {}, {{"type", 0}}}}},
  };
  // Each kind is made inside the loop and released at the end of its round, so only one set is
  // held at a time.
  for (const FilterShaderSetKindRow& kind : kinds) {
    const std::shared_ptr<FilterShaderSet> shaders = kind.make();
    FilterShaderSet& set = *shaders;
    EXPECT_EQ(set.constantBytes(), kind.constantBytes) << kind.name;
    // Stops on a wrong count, since pixelShader(i) below is called for as many shaders as the row
    // lists.
    ASSERT_EQ(set.pixelShaderCount(), kind.shaders.size()) << kind.name;
    for (std::size_t i = 0; i < kind.shaders.size(); ++i) {
      SCOPED_TRACE(std::string(kind.name) + " shader " + std::to_string(i));
      const ShaderRow& row = kind.shaders[i];
      Media::PixelShader& shader = set.pixelShader(i);
      ASSERT_TRUE(shader.loaded());
      EXPECT_TRUE(shader.hasDrawFunction());
      const Media::ShaderReflection& reflection = *shader.reflection();
      std::set<uint32_t> textures;
      std::set<int32_t> samplers;
      for (const auto& unit : reflection.textureUnits()) {
        textures.insert(unit.textureSlot);
        // A shader that loads texels directly, without sampling, has a texture but no sampler.
        // That is why rows such as bevel or mosaic list texture 0 with an empty sampler set.
        if (unit.samplerSlot >= 0) samplers.insert(unit.samplerSlot);
      }
      EXPECT_EQ(textures, row.textures);
      EXPECT_EQ(samplers, row.samplers);
      // Block sizes come in steps of 16 bytes: the sharpen shader's single member still makes a
      // block of 16.
      const auto* constants = reflection.findConstantBuffer("constant0");
      ASSERT_NE(constants, nullptr);
      EXPECT_EQ(constants->slot, 0u);
      // A kind's own buffer is as large as its shaders' block; the others fit the shared one.
      EXPECT_EQ(constants->size, kind.constantBytes > 0 ? kind.constantBytes : 16u);
      std::vector<std::pair<std::string, uint32_t>> members;
      for (const auto& variable : constants->variables)
        members.emplace_back(variable.name, variable.startOffset);
      // Names, offsets, order and count are compared together, so a member that is added, dropped
      // or moved in the shader fails here until the row follows.
      EXPECT_EQ(members, row.constants);
    }
  }
}

}  // namespace
