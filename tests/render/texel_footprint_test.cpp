// The choice of the single-sample flat shader: only where the object's quad lies parallel to
// the screen and no pixel covers more than one texel; of the nearest-texel draw, only where
// every pixel centre falls on a texel centre; and of the flat shader's 2 x 2 variant, only
// where no pixel of any quad of the draw spans three texels.
#include <gtest/gtest.h>

#include "gpu/shader/vertex_list.h"
#include <optional>

#include "render/texel_footprint.h"
#include "render/transform.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The shader constants as the output drawer stores them: the world-view rows.
struct Projection {
  float rows[16];
};

Projection projectionOf(const Render::Transform& transform) {
  const Effect::OutputView view;
  const XMath::Matrix m =
      XMath::multiply(transform.getMatrix(), Render::getDefaultView(view, kWidth, kHeight));
  Projection result;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) result.rows[row * 4 + column] = m.m[column][row];
  return result;
}

// One of the two judgements of a texture of width x height on its own quad, transformed.
using QuadJudgement = bool (*)(const float*, float, float, uint32_t, uint32_t, int32_t, int32_t);

bool judge(QuadJudgement judgement, const Render::Transform& transform, uint32_t width,
           uint32_t height) {
  return judgement(projectionOf(transform).rows, width / 2.0f, height / 2.0f, width, height,
                   kWidth, kHeight);
}

bool singleSample(const Render::Transform& transform, uint32_t width = kWidth,
                  uint32_t height = kHeight) {
  return judge(Render::mapsAtMostOneTexel, transform, width, height);
}

// A judgement expected of a transformed quad.
struct TransformCase {
  const char* name;
  Render::Transform transform;
  bool expected;
};

TEST(TexelFootprintTest, OnlyQuadsParallelToTheScreenAtOneTexelOrLessPerPixel) {
  const TransformCase cases[] = {
      {"one to one", {}, true},
      {"moved by fractions of a pixel", {.positionX = 0.37f, .positionY = -12.5f}, true},
      {"enlarged", {.scaleX = 2.0f, .scaleY = 2.0f}, true},
      {"shrunk", {.scaleX = 0.5f, .scaleY = 0.5f}, false},
      {"shrunk by one percent", {.scaleX = 0.99f, .scaleY = 0.99f}, false},
      {"shrunk across only", {.scaleX = 0.8f}, false},
      {"turned a quarter", {.rotationZ = 90.0f}, true},
      {"turned on the screen", {.rotationZ = 30.0f}, false},
      {"tilted away", {.rotationY = 20.0f}, false},
      {"tilted forward", {.rotationX = -15.0f}, false},
      {"nearer the eye", {.positionZ = -200.0f}, true},
      {"farther away", {.positionZ = 100.0f}, false},
      {"behind the eye", {.positionZ = -3000.0f}, false},
  };
  for (const TransformCase& c : cases) EXPECT_EQ(singleSample(c.transform), c.expected) << c.name;
}

TEST(TexelFootprintTest, EmptyOrFlatInputsTakeTheGeneralShader) {
  const Projection identity = projectionOf({});
  EXPECT_FALSE(Render::mapsAtMostOneTexel(identity.rows, 960.0f, 540.0f, 0, 1080, kWidth, kHeight));
  EXPECT_FALSE(Render::mapsAtMostOneTexel(identity.rows, 960.0f, 540.0f, 1920, 1080, 0, kHeight));
  // A quad of no width has no footprint to judge.
  EXPECT_FALSE(Render::mapsAtMostOneTexel(identity.rows, 0.0f, 540.0f, 1920, 1080, kWidth, kHeight));
  EXPECT_FALSE(singleSample({.scaleY = 0.0f}));
}

TEST(TexelFootprintTest, TheTextureSizeCountsNotTheQuadSize) {
  // A texture twice the size of its quad puts two texels on every pixel.
  EXPECT_FALSE(Render::mapsAtMostOneTexel(projectionOf({}).rows, 480.0f, 270.0f, 1920, 1080,
                                          kWidth, kHeight));
  EXPECT_TRUE(singleSample({}, 640, 360));
}

TEST(TexelFootprintTest, PixelCentresOnTexelCentresOnlyAtOneToOneOnWholePixels) {
  struct Case {
    const char* name;
    Render::Transform transform;
    uint32_t width, height;
    bool expected;
  };
  const Case cases[] = {
      {"one to one", {}, kWidth, kHeight, true},
      {"moved by whole pixels", {.positionX = 37.0f, .positionY = -12.0f}, kWidth, kHeight, true},
      {"moved by half a pixel", {.positionX = 0.5f}, kWidth, kHeight, false},
      {"moved by a hundredth", {.positionY = 0.01f}, kWidth, kHeight, false},
      {"mirrored", {.scaleX = -1.0f}, kWidth, kHeight, true},
      {"enlarged", {.scaleX = 2.0f, .scaleY = 2.0f}, kWidth, kHeight, false},
      {"shrunk", {.scaleX = 0.5f, .scaleY = 0.5f}, kWidth, kHeight, false},
      {"turned a quarter", {.rotationZ = 90.0f}, kWidth, kHeight, false},
      {"tilted away", {.rotationY = 20.0f}, kWidth, kHeight, false},
      {"nearer the eye", {.positionZ = -200.0f}, kWidth, kHeight, false},
      {"behind the eye", {.positionZ = -3000.0f}, kWidth, kHeight, false},
      // Centred, an even size lands on whole pixels and an odd one half-way.
      {"a smaller picture centred", {}, 640, 360, true},
      {"an odd width centred", {}, 639, 360, false},
      {"an odd width moved by half", {.positionX = 0.5f}, 639, 360, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(judge(Render::landsOnTexelCentres, c.transform, c.width, c.height), c.expected)
        << c.name;
}

// Where a picture drawn pixel for pixel lands, and whether it covers the frame: only
// unmirrored placements on whole pixels have an origin.
TEST(TexelFootprintTest, APixelForPixelPictureHasItsOriginAndCoversTheFrameOnlyWhenItDoes) {
  struct Case {
    const char* name;
    Render::Transform transform;
    uint32_t width, height;
    std::optional<Render::PixelOrigin> origin;
    bool covers;
  };
  const Case cases[] = {
      {"the frame", {}, kWidth, kHeight, Render::PixelOrigin{0, 0}, true},
      {"moved a pixel", {.positionX = 1.0f}, kWidth, kHeight, Render::PixelOrigin{1, 0}, false},
      {"larger, odd, moved by half", {.positionX = 0.5f, .positionY = 0.5f}, 1923, 1081,
       Render::PixelOrigin{-1, 0}, true},
      {"smaller, centred", {}, 640, 360, Render::PixelOrigin{640, 360}, false},
      {"partly outside", {.positionX = -1500.0f, .positionY = 700.0f}, 640, 360,
       Render::PixelOrigin{-860, 1060}, false},
      {"moved by half a pixel", {.positionX = 0.5f}, kWidth, kHeight, std::nullopt, false},
      {"mirrored", {.scaleX = -1.0f}, kWidth, kHeight, std::nullopt, false},
      {"enlarged", {.scaleX = 2.0f, .scaleY = 2.0f}, kWidth, kHeight, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const auto origin = Render::pixelForPixelOrigin(projectionOf(c.transform).rows,
                                                    c.width / 2.0f, c.height / 2.0f, c.width,
                                                    c.height, kWidth, kHeight);
    ASSERT_EQ(origin.has_value(), c.origin.has_value()) << c.name;
    if (!origin) continue;
    EXPECT_EQ(origin->x, c.origin->x) << c.name;
    EXPECT_EQ(origin->y, c.origin->y) << c.name;
    EXPECT_EQ(Render::coversTarget(*origin, c.width, c.height, kWidth, kHeight), c.covers)
        << c.name;
  }
}

TEST(TexelFootprintTest, EmptyInputsAreNeverOnTexelCentres) {
  const Projection identity = projectionOf({});
  EXPECT_FALSE(Render::landsOnTexelCentres(identity.rows, 960.0f, 540.0f, 0, 1080, kWidth, kHeight));
  EXPECT_FALSE(Render::landsOnTexelCentres(identity.rows, 960.0f, 540.0f, 1920, 1080, kWidth, 0));
  EXPECT_FALSE(judge(Render::landsOnTexelCentres, {.scaleY = 0.0f}, kWidth, kHeight));
  // A texture twice the size of its quad is not one texel per pixel.
  EXPECT_FALSE(Render::landsOnTexelCentres(identity.rows, 480.0f, 270.0f, 1920, 1080, kWidth,
                                           kHeight));
}

// A quad of width x height at (x, y) in the plane z = 0 (frame pixels from the centre), over
// the whole texture.
void addQuad(Media::VertexListQuadPosUv& list, float x, float y, float width, float height) {
  list.vertices.push_back({x, y, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f});
  list.vertices.push_back({x + width, y, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f});
  list.vertices.push_back({x + width, y + height, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f});
  list.vertices.push_back({x, y + height, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f});
}

bool smallFootprint(const Render::Transform& transform, const Media::VertexList& list,
                    uint32_t width, uint32_t height) {
  return Render::spansUnderThreeTexels(projectionOf(transform).rows, list, width, height, kWidth,
                                       kHeight);
}

TEST(TexelFootprintTest, TheTwoByTwoVariantOnlyWhereNoPixelSpansThreeTexels) {
  // A 400 x 400 picture on its own quad, as the figures of a scene are drawn.
  Media::VertexListQuadPosUv picture;
  addQuad(picture, -200.0f, -200.0f, 400.0f, 400.0f);
  const TransformCase cases[] = {
      {"one to one", {}, true},
      {"enlarged", {.scaleX = 3.0f, .scaleY = 3.0f}, true},
      {"shrunk to half and turned by 45 degrees", {.rotationZ = 45.0f, .scaleX = 0.5f, .scaleY = 0.5f}, true},
      {"shrunk to 0.36", {.scaleX = 0.36f, .scaleY = 0.36f}, true},
      {"shrunk to a third", {.scaleX = 1.0f / 3.0f, .scaleY = 1.0f / 3.0f}, false},
      {"shrunk to a quarter", {.scaleX = 0.25f, .scaleY = 0.25f}, false},
      {"shrunk down only", {.scaleY = 0.3f}, false},
      {"tilted away by 60 degrees", {.rotationY = 60.0f}, true},
      {"tilted away by 75 degrees", {.rotationY = 75.0f}, false},
      {"moved far away", {.positionZ = 3000.0f}, false},
      {"behind the eye", {.positionZ = -3000.0f}, false},
  };
  for (const TransformCase& c : cases)
    EXPECT_EQ(smallFootprint(c.transform, picture, 400, 400), c.expected) << c.name;
}

TEST(TexelFootprintTest, OneShrunkQuadOfAListTakesTheGeneralShader) {
  // Many quads of 16 x 8 pixels from a 16 x 16 texture: two texels a pixel down.
  Media::VertexListQuadPosUv list;
  for (int i = 0; i < 1000; ++i)
    addQuad(list, static_cast<float>(i % 100) * 16.0f - 800.0f, static_cast<float>(i / 100) * 8.0f,
            16.0f, 8.0f);
  EXPECT_TRUE(smallFootprint({}, list, 16, 16));
  addQuad(list, 0.0f, 0.0f, 4.0f, 4.0f);
  EXPECT_FALSE(smallFootprint({}, list, 16, 16));
  // A quad whose corners fold it over: either split of it counts.
  Media::VertexListQuadPosUv folded;
  addQuad(folded, 0.0f, 0.0f, 16.0f, 16.0f);
  folded.vertices[2].x = 1.0f;
  folded.vertices[2].y = 1.0f;
  EXPECT_FALSE(smallFootprint({}, folded, 16, 16));
}

TEST(TexelFootprintTest, ListsWithoutATextureOrWholeQuads) {
  Media::VertexListQuadPosColor colours;
  colours.vertices = {{0, 0, 0, 1, 0, 0, 1}, {16, 0, 0, 1, 0, 0, 1}, {16, 16, 0, 1, 0, 0, 1},
                      {0, 16, 0, 1, 0, 0, 1}};
  EXPECT_FALSE(smallFootprint({}, colours, 16, 16));
  // Three corners of a shrunk quad draw nothing; a quad of no area covers no pixel.
  Media::VertexListQuadPosUv partial;
  addQuad(partial, 0.0f, 0.0f, 1.0f, 1.0f);
  partial.vertices.pop_back();
  EXPECT_TRUE(smallFootprint({}, partial, 16, 16));
  Media::VertexListQuadPosUv flat;
  addQuad(flat, 0.0f, 0.0f, 0.0f, 16.0f);
  EXPECT_TRUE(smallFootprint({}, flat, 16, 16));
  Media::VertexListQuadPosUv whole;
  addQuad(whole, 0.0f, 0.0f, 16.0f, 16.0f);
  EXPECT_FALSE(smallFootprint({}, whole, 0, 16));
  EXPECT_FALSE(Render::spansUnderThreeTexels(projectionOf({}).rows, whole, 16, 16, kWidth, 0));
}

}  // namespace
