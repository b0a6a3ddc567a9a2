#pragma once
// The output effects' draws into the frame: an object's image (or its vertex list) placed
// with its transform, opacity and blend mode, through the governing camera's or group's view
// or the default view; and the direct path for an image a filter already drew through the
// camera.
//
// Every draw runs on the object thread of the frame ("RenderObjectWorkerVideo"): the shared
// 3-D constants, the built-in shaders' constants and the bound states are used by one draw
// at a time because nothing else draws with them on another thread.
#include "effect/output_draw_constants.h"
#include "effect/render_access.h"
#include "render/quad_batch.h"
#include "system/xmath.h"

namespace Render {

class OutputDrawer : public Effect::RenderAccess {
 public:
  void drawObject(Effect::EffectContext& context, Media::RenderBuffer& target,
                  Media::ResourceBuffer& image) override;
  void drawObjectReplacing(Effect::EffectContext& context, Media::RenderBuffer& target,
                           Media::ResourceBuffer& image) override;
  void drawObject2D(Effect::EffectContext& context, Media::RenderBuffer& target,
                    Media::ResourceBuffer& image) override;
  void drawOffscreen(Effect::EffectContext& context, Media::ResourceBuffer& target,
                     Media::ResourceBuffer& image) override;

  // A vertex list drawn flat (no depth, no lights) into an image, as the off-screen path
  // and a script's drawing into its own buffer do: `worldView` places it, the opacity and
  // the blend mode go to the 3-D constants, and a blend mode reads a copy of the target as
  // the second input. `image` is the texture, or none for coloured quads.
  struct FlatDraw {
    XMath::Matrix worldView = XMath::identity();
    float opacity = 1.0f;
    int blendMode = 0;
    int blendEntry = 0;  // of the blend state list
    Effect::OutputDraw::StateEntries states;  // its sampler and rasterizer entries are used
  };
  static void drawFlat(Media::ResourceBuffer& target, Media::VertexList& list,
                       Media::ResourceBuffer* image, const FlatDraw& draw);

  // The quads of a batch (render/quad_batch.h) as one draw of the plain path: no transform
  // and opacity 1 in the constants (each vertex carries its place and its quad's opacity),
  // the states of the batch.
  static void drawGathered(const QuadBatch::State& state, Media::VertexList& list);

 private:
  // The standard path with the blend state of that entry.
  void drawWithBlend(Effect::EffectContext& context, Media::RenderBuffer& target,
                     Media::ResourceBuffer& image, int blendEntry);
};

}  // namespace Render
