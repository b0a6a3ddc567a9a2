// A script's drawing into its temporary buffer: the object image (or quads the script built)
// placed by a view of its own, under the default view of the buffer's size.
#include <memory>

#include "effect/output_draw_constants.h"
#include "effect/output_view.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/vertex_list.h"
#include "render/output_drawer.h"
#include "render/transform.h"
#include "script/script_plugin_instance.h"

namespace Plugin {

void ScriptPluginInstance::drawVertexList(const Effect::OutputView& view,
                                          Media::ResourceBuffer& target,
                                          Media::ResourceBuffer* image, Media::VertexList* list) {
  if (target.empty()) return;
  std::shared_ptr<Media::VertexList> quad;
  if (!list) {
    if (!image) return;
    quad = Media::VertexListQuadPosUvCommon::getQuad(static_cast<float>(image->width()),
                                                     static_cast<float>(image->height()));
    list = quad.get();
  }
  Render::OutputDrawer::FlatDraw draw;
  draw.worldView = XMath::multiply(Render::getObjectMatrix(view),
                                   Render::getDefaultView(view, target.width(), target.height()));
  draw.opacity = view.opacity;
  draw.blendMode = view.blendMode;
  draw.states = Effect::OutputDraw::chooseStates(view.samplerState, view.culling, quad == nullptr);
  draw.blendEntry = view.blendMode != 0 ? Effect::OutputDraw::vertexListBlendEntry(view.blendMode)
                                        : draw.states.blend;
  Render::OutputDrawer::drawFlat(target, *list, image, draw);
}

}  // namespace Plugin
