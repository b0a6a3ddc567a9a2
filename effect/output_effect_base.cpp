/*
 * Gives the standard outputs their common items, makes a view from them and passes the finished
 * image on to be drawn. getOutputView lays the item values over a copy of the context's view, and
 * the context's flags keep it from applying again what a filter already applied. outputVideo
 * chooses the drawing path and does no placement itself.
 */
#include "effect/output_effect_base.h"

#include <algorithm>

#include "effect/effect_context.h"
#include "effect/item_links.h"
#include "effect/render_access.h"

namespace Effect {

std::shared_ptr<EffectItemSelect::SharedList> BasicOutput::blendModeList() {
  // Built once, at the first call, and then shared by all callers. A name's place in the array is
  // its stored value, so reordering the names would change what a saved number means.
  static const std::shared_ptr<EffectItemSelect::SharedList> list = [] {
    auto made = EffectItemSelect::createSharedList();
    const char* const names[] = {"通常",     "加算",     "減算", "乗算", "スクリーン",
                                 "オーバーレイ", "比較(明)", "比較(暗)", "輝度", "色差",
                                 "陰影",     "明暗",     "差分"};
    for (int value = 0; value < static_cast<int>(std::size(names)); ++value)
      made->setItem(value, names[value]);
    return made;
  }();
  return list;
}

BasicOutput::BasicOutput(const char* name, uint8_t mediaType, uint8_t targetType,
                         const char* label)
    : MoveEffect(name, EffectType::Output, mediaType, targetType, label) {
  // The items are members, already constructed when this body runs, so their addresses can be
  // handed out here.
  linkItems(positionItems, {&x, &y, &z});
  sizeItem = &zoom;
}

void BasicOutput::outputVideo(EffectContext& context, Media::RenderBuffer& target,
                              OwnedImage& image) {
  // The image is only lent to the drawer by reference; the caller's handle keeps owning it.
  if (!image) return;
  if (context.output2D)
    renderAccess().drawObject2D(context, target, *image);
  else
    renderAccess().drawObject(context, target, *image);
}

OutputView BasicOutput::getOutputView(EffectContext& context) {
  OutputView view = context.outputView;
  const auto value = [&context](const EffectItemNumber& item) {
    return static_cast<float>(item.getValue(context));
  };
  if (!context.positionApplied) {
    view.x += value(x);
    view.y += value(y);
    view.z += value(z);
  }
  if (!context.transformApplied) {
    view.rotationX += value(rotationX);
    view.rotationY += value(rotationY);
    view.rotationZ += value(rotationZ);
    view.centerX += value(centerX);
    view.centerY += value(centerY);
    view.centerZ += value(centerZ);
    // Percent to factor, multiplied into the scale the view already has.
    const float scale = value(zoom) * 0.01f;
    if (scale != 1.0f) {
      view.scaleX *= scale;
      view.scaleY *= scale;
      view.scaleZ *= scale;
    }
    const float ratio = value(aspect);
    // Aspect only ever shrinks one side: with zoom 50, an aspect of 20 gives X 0.5 x 0.8 = 0.4 and
    // leaves Y at 0.5; -20 does the reverse.
    if (ratio > 0.0f) view.scaleX *= (100.0f - ratio) * 0.01f;
    if (ratio < 0.0f) view.scaleY *= (100.0f + ratio) * 0.01f;
  }
  view.opacity *= 1.0f - value(transparency) * 0.01f;
  // Item value 0 keeps the mode the context's view came with.
  if (blendMode.value != 0) view.blendMode = std::clamp(blendMode.value, 0, kMaxBlendMode);
  return view;
}

}  // namespace Effect
