/*
 * Draws one colour's worth of a shape at a size worked out from the size and aspect items. The
 * figure choice decides the source: an id of 0 or more means an entry of the figure list, a
 * negative id means the SVG file at the stored path. Naming, checking an edit and drawing all
 * branch on that same id, so a change to its meaning touches all three.
 */
#include "builtin/input/figure_load.h"

#include <cmath>

#include "builtin/input/media_cache_access.h"
#include "effect/effect_event_param.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/svg/svg_document.h"
#include "system/dialog.h"
#include "system/file.h"

namespace Effect {

FigureLoad::FigureLoad()
    : EffectBase(kName, EffectType::Input, MediaType::Video, TargetType::Video),
      figure(items, "図形の種類", nullptr, kFigureItemType),
      size(items, "サイズ", 100.0, 0.0, 4000.0, 1.0),
      aspect(items, "縦横比", 0.0, -100.0, 100.0, 0.01),
      lineWidth(items, "ライン幅", 4000.0, 0.0, 4000.0, 1.0),
      color(items, "色", 0xFFFFFF),
      roundCorners(items, "角を丸くする", false) {
  figure.notify = true;
}

std::shared_ptr<EffectBase> FigureLoad::create() const { return std::make_shared<FigureLoad>(); }

std::string FigureLoad::getDisplayName() const {
  // An id the list does not hold falls through to the file name, so a missing entry is never
  // looked up.
  if (figure.id >= 0 && figure.list && figure.list->entries.count(figure.id))
    return getSelectItemName(figure.list->entries, figure.id);
  return fileDisplayName(figure.path, EffectBase::getDisplayName());
}

bool FigureLoad::isSupportedFile(const std::string& path) const {
  return System::FileName::getExtension(path) == "svg";
}

bool FigureLoad::editEvent(EffectEventParam& event) {
  switch (event.kind) {
    case EffectEventParam::FileSet: {
      const std::string* path = event.filePath();
      // An event without a path, or with an empty one, leaves the current figure alone but still
      // counts as handled.
      if (path && !path->empty()) figure.setFilePath(*path);
      return true;
    }
    case EffectEventParam::ItemChanged:
      // A built-in figure needs no check; only a choice that names a file has its content tested.
      if (figure.id >= 0) return true;
      if (Media::SvgDocument::checkFile(figure.path)) return true;
      // Not a drawing: back to the circle, or to the first figure of a list without one.
      figure.selectIndex(1);
      Dialog::postError("%s", "このファイルには対応していません");
      return false;
    default:
      return false;
  }
}

}  // namespace Effect

namespace Effect {

OwnedImage FigureLoad::inputVideo(EffectContext& context) {
  const float side = static_cast<float>(size.getValue(context));
  const float a = static_cast<float>(aspect.getValue(context));
  float width = side;
  float height = side;
  // The aspect only ever shrinks one side: with size 100, an aspect of 25 gives 75 x 100 and -25
  // gives 100 x 75. At 100 or -100 one side becomes 0 and nothing is drawn.
  if (a > 0.0f) width = side * ((100.0f - a) * 0.01f);
  if (a < 0.0f) height = side * ((a + 100.0f) * 0.01f);
  if (width < 1.0f || height < 1.0f) return {};
  // Rounded up, so a width of 74.2 gets 75 pixels and no part of a pixel is lost.
  const auto w = static_cast<int32_t>(std::ceil(width));
  const auto h = static_cast<int32_t>(std::ceil(height));
  const Media::Color::Rgba colour{color.red / 255.0f, color.green / 255.0f, color.blue / 255.0f,
                                  1.0f};
  std::unique_ptr<Media::ResourceBuffer> image;
  if (figure.id < 0) {
    if (figure.path.empty()) return {};
    image = Media::SvgDocument::setSize(figure.path, w, h, colour, 0);
  } else {
    // Line width and rounded corners apply to list figures alone; the SVG branch does not read
    // them.
    image = Resource::ResourceService::Get().figureList().createImage(
        figure.id, w, h, colour, static_cast<float>(lineWidth.getValue(context)),
        roundCorners.value, 0);
  }
  return image ? adoptBuffer(std::move(image)) : OwnedImage();
}

}  // namespace Effect
