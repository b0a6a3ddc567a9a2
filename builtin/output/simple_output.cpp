/*
 * Draws an image through the flat 2D path and derives a view in which only opacity and blend mode
 * can differ from the context's.
 */
#include "builtin/output/simple_output.h"

#include <algorithm>

#include "effect/render_access.h"

#include "builtin/choice_lists.h"

namespace Effect {

SimpleOutput::SimpleOutput()
    : EffectBase(kName, EffectType::Output, MediaType::Video, TargetType::Video),
      transparency(items, "透明度", 0.0, 0.0, 100.0, 0.01),
      blendMode(items, "合成モード", 0, BlendModeList()) {}

std::shared_ptr<EffectBase> SimpleOutput::create() const {
  return std::make_shared<SimpleOutput>();
}

}  // namespace Effect

namespace Effect {

OutputView SimpleOutput::getOutputView(EffectContext& context) {
  OutputView view = context.outputView;
  // Multiplies into the opacity already in the view: transparency 25 on an opacity of 0.8 gives
  // 0.75 * 0.8 = 0.6.
  view.opacity = static_cast<float>(1.0 - transparency.getValue(context) * 0.01) * view.opacity;
  // 0 keeps the blend mode the context brought; a negative value becomes 0 and one above 23
  // becomes 23.
  if (blendMode.value != 0) view.blendMode = std::clamp(blendMode.value, 0, 23);
  return view;
}

void SimpleOutput::outputVideo(EffectContext& context, Media::RenderBuffer& target,
                               OwnedImage& image) {
  if (!image) return;
  renderAccess().drawObject2D(context, target, *image);
}

}  // namespace Effect
