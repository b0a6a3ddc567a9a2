/*
 * Keeps the list of figures, the built-in shapes followed by files from the figure folder, and
 * draws one by its index. createImage checks the index and passes on to FigureEntry::draw, which
 * hands file figures to SvgDocument and rasterises built-in paths itself. A built-in path is
 * filled or outlined, in horizontal bands that are drawn one after the other into a single buffer.
 */
#include "gpu/resource/figure_list.h"

#include <algorithm>
#include <filesystem>

#include "gpu/device_work.h"
#include "gpu/direct3d_service.h"
#include "gpu/draw2d/resource_surface.h"
#include "gpu/gl/picture_overlay.h"
#include "gpu/resource/file_choices.h"
#include "gpu/resource_buffer.h"
#include "gpu/svg/svg_document.h"

namespace Resource {
namespace {

struct BuiltinFigure {
  const char* name;
  BuiltinPath path;
  int32_t kind;
};

// The order here is the order of the list: these eight take indices 0 to 7, and files start at 8.
// Moving a row changes which figure an index draws.
constexpr BuiltinFigure kBuiltinFigures[] = {
    {"背景", kSquare, FigureEntry::kBackground}, {"円", kCircle, FigureEntry::kCircle},
    {"四角形", kSquare, FigureEntry::kRectangle}, {"三角形", kTriangle, FigureEntry::kOther},
    {"五角形", kPentagon, FigureEntry::kOther},  {"六角形", kHexagon, FigureEntry::kOther},
    {"星型", kStar, FigureEntry::kOther},        {"ハート", kHeart, FigureEntry::kOther},
};

}  // namespace

std::unique_ptr<Media::ResourceBuffer> FigureEntry::draw(int32_t width, int32_t height,
                                                         const Media::Color::Rgba& colour,
                                                         float lineWidth, bool roundedLine,
                                                         int32_t format,
                                                         const Environment& environment) const {
  // Runs before the test for zero, so that test sees the size sceneSize leaves. Width and height
  // are this call's own copies, so the caller's values do not change.
  if (kind == kBackground && environment.sceneSize) environment.sceneSize(width, height);
  if (width == 0 || height == 0) return nullptr;
  // An entry without a path is a file figure. Line width and rounding are not passed on for it,
  // only size, colour and format.
  if (!path) return Media::SvgDocument::setSize(filePath, width, height, colour, format);

  if (format == 0) format = Media::Direct3DService::Get().pixelFormat;
  auto buffer = Media::ResourceBuffer::createBuffer(width, height, format);
  buffer->createRenderTargetView();
  // Images hold premultiplied colours, as everything drawn into them does.
  const float filled[4] = {colour.red * colour.alpha, colour.green * colour.alpha,
                           colour.blue * colour.alpha, colour.alpha};
  // Two sides of the frame take up 2 * lineWidth: at a width of 100, a line of 50 leaves no hole.
  if ((kind == kBackground || kind == kRectangle) &&
      (2.0f * lineWidth >= static_cast<float>(width) || 2.0f * lineWidth >= static_cast<float>(height))) {
    // A frame that thick is the whole rectangle.
    buffer->clearRenderTarget(filled);
    return buffer;
  }
  const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // The geometry need not cover the whole image, and a stopped run skips bands, so every pixel
  // gets a defined value first.
  buffer->clearRenderTarget(transparent);

  // The brush takes the colour as given, unlike the clear above, which needs it multiplied by
  // alpha.
  const Media::SolidColorBrush brush({colour.red, colour.green, colour.blue, colour.alpha});
  float w = static_cast<float>(width), h = static_cast<float>(height), offset = 0.0f;
  if (kind == kCircle) {
    // The antialiased edge of the circle stays inside the image.
    w -= 1.0f, h -= 1.0f, offset = 0.5f;
  }
  // A path with a ratio of 0 is always filled, which also keeps the division below from dividing
  // by zero. Otherwise a plain outline is drawn only while the line leaves a hole: with ratio 0.5
  // and a smaller side of 200, inscribed is 100, so a line of 10 is outlined and one of 50 is
  // filled. A rounded line is outlined at any width, with the stroke limited to inscribed.
  const float ratio = path->inscribedRatio;
  const float inscribed = ratio * std::min(w, h);
  const bool outlined = ratio > 0.0f && (roundedLine || inscribed > 2.0f * lineWidth);
  // The outline's outer edge touches the image's sides: the path shrinks by the part of the
  // stroke that lies outside it.
  const float stroke = outlined ? std::min(lineWidth, inscribed) : 0.0f;
  // With ratio 0.5, a stroke of 10 gives an inset of 20: the path starts 10 further in and is 20
  // smaller, which leaves 10 free on each side.
  const float inset = outlined ? stroke / ratio : 0.0f;
  offset += inset * 0.5f;
  const auto geometry = path->createPathGeometry(offset, offset, w - inset, h - inset);
  // Drawn band by band: the picture in memory holds one band, and a run whose time is up
  // (DeviceWork::stopped) leaves the bands after it out, rather than rasterising seconds
  // more of a large figure.
  const auto rows = static_cast<uint32_t>(std::max<int64_t>(1, FigureList::kBandPixels / width));
  // Every band goes up to the device through one picture.
  Media::OverlayPictureScope bandPicture(static_cast<uint32_t>(width),
                                         std::min(rows, static_cast<uint32_t>(height)));
  for (uint32_t top = 0; top < static_cast<uint32_t>(height); top += rows) {
    // A stopped run still returns the buffer, with the bands not drawn left transparent, so a
    // non-null result may be incomplete.
    if (Media::DeviceWork::stopped()) break;
    Media::ResourceBuffer::Surface surface(*buffer, top, rows);
    if (outlined)
      surface.target().drawGeometry(*geometry, nullptr, 0.0f, 0.0f, &brush, stroke,
                                    roundedLine ? environment.roundedStroke : nullptr);
    else
      surface.target().drawGeometry(*geometry, &brush, 0.0f, 0.0f, nullptr, 0.0f, nullptr);
    // Each band is finished before the next begins, as they share the one band picture.
    surface.endDraw();
  }
  return buffer;
}

FigureList::FigureList(const BuiltinPaths& paths, std::string_view figureFolderPattern,
                       std::shared_ptr<Effect::EffectItemSelect::SharedList> choices,
                       FigureEntry::Environment environment)
    : choices_(std::move(choices)), environment_(std::move(environment)) {
  // Entries keep pointers into paths, so paths must outlive this list.
  for (const auto& figure : kBuiltinFigures)
    entries_.push_back({figure.name, &paths[figure.path], {}, figure.kind});

  for (const auto& file : listSortedFiles(figureFolderPattern, "Resource::FigureList::FigureList"))
    entries_.push_back({std::filesystem::path(file).stem().string(), nullptr, file,
                        FigureEntry::kOther});
  // Comes last, when entries_ holds both built-in figures and files.
  if (choices_) nameChoices(entries_, *choices_);
}

std::unique_ptr<Media::ResourceBuffer> FigureList::createImage(int32_t index, int32_t width,
                                                               int32_t height,
                                                               const Media::Color::Rgba& colour,
                                                               float lineWidth, bool roundedLine,
                                                               int32_t format) const {
  // The negative test must come first, as the cast would turn -1 into a huge index.
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
  return entries_[static_cast<std::size_t>(index)].draw(width, height, colour, lineWidth,
                                                        roundedLine, format, environment_);
}

// Draws the figure at the index in opaque black in the device's mask format.
std::unique_ptr<Media::ResourceBuffer> FigureList::createImageByName(int32_t index, int32_t width,
                                                                     int32_t height) const {
  return createImage(index, width, height, {0.0f, 0.0f, 0.0f, 1.0f}, kFilled, false,
                     Media::Direct3DService::Get().maskFormat);
}

}  // namespace Resource
