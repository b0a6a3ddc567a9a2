#include "script/lua_api/load_functions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "builtin/input/media_cache_access.h"
#include "builtin/input/text_input.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "effect/effect_context.h"
#include "gpu/image/color.h"
#include "gpu/image/image_buffer.h"
#include "gpu/render_buffer.h"
#include "gpu/resource/figure_list.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/svg/svg_document.h"
#include "gpu/svg/svg_weight.h"
#include "gpu/text/text_draw.h"
#include "media/image/decode_room.h"
#include "media/image/still_image_size.h"
#include "media/input/input_file.h"
#include "media/input/input_service.h"
#include "render/cache_service.h"
#include "render/image_cache.h"
#include "render/render_service.h"
#include "render/render_video_worker.h"
#include "render/resource_cache.h"
#include "script/lua_api/host_support.h"
#include "system/file.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin::LuaApi {

namespace {

using Handler = int (*)(lua_State*, int);

const std::unordered_map<std::string_view, Handler>& loadKinds() {
  static const std::unordered_map<std::string_view, Handler> kinds = {
      {"movie", loadMovie},   {"image", loadImage},
      {"text", loadText},     {"figure", loadFigure},
      {"plane", loadPlane},   {"framebuffer", loadFrameBuffer},
      {"tempbuffer", loadTempBuffer}, {"layer", loadLayer},
      {"before", loadBefore},
  };
  return kinds;
}

ScriptPluginInstance& instance() { return *currentScriptInstance(); }

Effect::OwnedImage adopt(std::unique_ptr<Media::ResourceBuffer> image) {
  return image ? Effect::adoptBuffer(std::move(image)) : Effect::OwnedImage();
}

// The seconds since the object's first frame at the context's instant.
double objectSeconds(const Effect::EffectContext& context) {
  const double rate = context.scene ? context.scene->rate : 30.0;
  const double scale = context.scene ? context.scene->scale : 1.0;
  return (context.time - context.objectFrames.start) * scale / rate;
}

// A colour 0xRRGGBB as an opaque colour.
Media::Color::Rgba opaque(lua_Integer color) {
  return {static_cast<float>((color >> 16) & 0xFF) / 255.0f,
          static_cast<float>((color >> 8) & 0xFF) / 255.0f,
          static_cast<float>(color & 0xFF) / 255.0f, 1.0f};
}

// A file a script names, as the media inputs take it: resolved against the script's folder,
// and refused (empty) when it holds a NUL, which no file name can.
std::string mediaPath(const TextArgument& path) {
  const std::string_view text(path.data, path.size);
  if (text.find('\0') != std::string_view::npos) return {};
  return resolveScriptPath(text);
}

// Everything a load does around its handler's own work: the drawn state starts afresh, the
// handler runs, the script sees the new size at once and pixel queries read the new image.
template <class Work>
int loadWith(lua_State* state, Work&& work) {
  return hostCallRaising(state, [&](DeferredError& error) {
    ScriptPluginInstance& run = instance();
    Effect::EffectContext& context = run.getRenderVideoTarget();
    Effect::OutputView& view = context.outputView;
    view.x = view.y = view.z = 0.0f;
    view.rotationX = view.rotationY = view.rotationZ = 0.0f;
    view.scaleX = view.scaleY = view.scaleZ = 1.0f;
    view.centerX = view.centerY = view.centerZ = 0.0f;
    view.opacity = 1.0f;
    const int results = work(run, context, error);
    if (error.raised()) return 0;
    run.setObjectVariables();
    run.pixelCache.reset();
    holdReadBack(run);
    holdObjectImage(run);
    return results;
  });
}

// The rectangle of x, y, w, h clamped into an image of width x height.
struct Rectangle {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
Rectangle clampRectangle(const lua_Integer (&numbers)[4], int32_t width, int32_t height) {
  Rectangle r;
  r.x = static_cast<int32_t>(std::clamp<lua_Integer>(numbers[0], 0, width));
  r.y = static_cast<int32_t>(std::clamp<lua_Integer>(numbers[1], 0, height));
  r.width = static_cast<int32_t>(std::clamp<lua_Integer>(numbers[2], 0, width - r.x));
  r.height = static_cast<int32_t>(std::clamp<lua_Integer>(numbers[3], 0, height - r.y));
  return r;
}

// The kind a value names by its look: an image or movie file by its extension, an SVG file,
// a figure of the list, else text.
const char* guessKind(std::string_view value) {
  const std::string extension = System::FileName::getExtension(value);
  if (const Plugin::InputService* inputs = Plugin::InputService::instance(); inputs) {
    if (!extension.empty() && System::FileFilter::findIndex(inputs->imageFilter(), value) > 0)
      return "image";
    if (!extension.empty() && inputs->isVideoExtension(extension)) return "movie";
  }
  if (extension == "svg") return "figure";
  if (Resource::ResourceService* resources = Resource::ResourceService::instance()) {
    for (const Resource::FigureEntry& entry : resources->figureList().entries())
      if (entry.name == value) return "figure";
  }
  return "text";
}

// The longest font name setfont takes, in bytes.
constexpr std::size_t kLongestFontName = 1024;

// A size setfont gives, as the font state keeps it: NaN, which the text engine could not
// clamp, reads as 0 (the engine's smallest size). Other sizes stay as given (within a
// float's range); the engine clamps them when it draws.
float fontSize(double size) { return std::isnan(size) ? 0.0f : toFloat(size); }

// The longest text obj.load lays out, in bytes: the engine measures the whole text, then
// draws every character, in two passes that no look at the run's clock can interrupt; a
// large complex or colour glyph takes tens of microseconds. Pages of text, more than a
// picture of 16384 pixels a side shows at an ordinary size.
constexpr std::size_t kLongestLoadedText = std::size_t{1} << 14;
// The bytes a pixel of a text or a figure takes while it is drawn in memory (Cairo's ARGB
// words), and again while that picture goes to the device.
constexpr uint64_t kDrawnPixelBytes = 4;

// The bytes of libxml2's tree for a byte of SVG text at most (a text of empty elements).
constexpr uint64_t kTreeBytesPerByte = 33;
constexpr const char* kFigureTooCostly = "figure too costly to draw";

}  // namespace

int load(lua_State* state) {
  const TextArgument first = checkText(state, 1);
  const std::string_view value(first.data, first.size);
  const auto& kinds = loadKinds();
  auto kind = kinds.find(value);
  if (kind != kinds.end()) return kind->second(state, 2);
  // A value of another kind: the handler takes it as its first argument.
  const char* guessed = nullptr;
  hostCall(state, [&] {
    guessed = guessKind(value);
    return 0;
  });
  kind = kinds.find(guessed);
  if (kind == kinds.end()) return api().luaL_error(state, "invalid load type");
  return kind->second(state, 1);
}

int setfont(lua_State* state) {
  const LuaFunctions& lua = api();
  const int count = lua.lua_gettop(state);
  const TextArgument name = checkText(state, 1);
  const double size = lua.luaL_checknumber(state, 2);
  const lua_Integer type = count >= 3 ? lua.luaL_checkinteger(state, 3) : 0;
  const lua_Integer color1 = count >= 4 ? lua.luaL_checkinteger(state, 4) : 0;
  const lua_Integer color2 = count >= 5 ? lua.luaL_checkinteger(state, 5) : 0;
  // The name stays with the run and goes to the font lookup: no family is named by more.
  if (name.size > kLongestFontName)
    return lua.luaL_error(state, "font name too long (more than %d bytes)",
                          static_cast<int>(kLongestFontName));
  return hostCall(state, [&] {
    ScriptFontState& font = scriptFontState();
    font.name = System::sanitizeUtf8(std::string_view(name.data, name.size));
    font.size = fontSize(size);
    if (count >= 3) font.type = static_cast<int>(type);
    const auto toColor = [](lua_Integer color) {
      const Media::Color::Rgba c = opaque(color);
      return ScriptColor{c.red, c.green, c.blue, c.alpha};
    };
    if (count >= 4) font.color1 = toColor(color1);
    if (count >= 5) font.color2 = toColor(color2);
    return 0;
  });
}

// ---- files -------------------------------------------------------------------------------

namespace {

// The bytes a pixel of a decoded still picture takes (R8G8B8A8).
constexpr uint64_t kDecodedPixelBytes = Media::DecodeRoom::kBytesPerPixel;

// Whether a file's still picture fits the run: its decoded copy and the run's image of it,
// by the size its header gives, before anything of it is decoded (a file of a megabyte may
// hold a picture of a gigabyte). A header that does not give the size within the bytes read,
// of a file that goes on, counts as the largest picture the decoders make. A file no still
// decoder takes is another reader's: its picture is bounded when the run's image is made.
bool pictureFitsRun(lua_State* state, const std::string& file) {
  if (!runMemory(state)) return true;
  const Media::StillHeader header = Media::readStillHeader(file);
  if (header.format == Media::StillFormat::Unknown || (!header.sized() && header.whole))
    return true;
  const Media::ImageLimits largest;
  // Larger sides are refused by the decoders from the header, at no cost.
  const uint64_t width = header.sized() ? std::min<uint64_t>(header.width, largest.maxSide)
                                        : largest.maxSide;
  const uint64_t height = header.sized() ? std::min<uint64_t>(header.height, largest.maxSide)
                                         : largest.maxSide;
  return fitsRunMemory(state, imageBytes(static_cast<int64_t>(width), static_cast<int64_t>(height)) +
                                  width * height * kDecodedPixelBytes);
}

// The pixels of a picture the run has room for (its decoded copy and the run's image of it):
// what a header says is only a first look, and the decoders refuse a larger picture before
// they allocate it, whatever the header said.
uint64_t pictureRoom(lua_State* state) {
  if (!runMemory(state)) return Media::DecodeRoom::kUnbounded;
  return runMemoryLeft(state) / (kDecodedPixelBytes + kImagePixelBytes);
}

// A file's picture for the run, decoded within its room: `read(room, refused)` asks the
// image cache, while this thread holds the room for what the file's opening decodes here.
// A picture refused for the room, or one cached already that does not fit, fails the run's
// memory as one too large by its header does; null then, and `error` set.
template <class Read>
std::shared_ptr<Media::ImageBuffer> readWithinRoom(lua_State* state, DeferredError& error,
                                                   Read&& read) {
  const uint64_t room = pictureRoom(state);
  std::shared_ptr<Media::ImageBuffer> picture;
  bool refused = false;
  // A movie read here keeps a reader of its own open until the run ends.
  ScriptRunBudget::noteRoomReads();
  {
    Media::DecodeRoom held(room);
    picture = read(room, refused);
    refused = refused || held.refused();
  }
  if (refused || (picture && !fitsRunMemory(state, imageBytes(picture->width, picture->height)))) {
    noteRunMemoryExceeded(state);
    error.set("%s", kMemoryExceeded);
    return nullptr;
  }
  return picture;
}

}  // namespace

std::shared_ptr<Media::ImageBuffer> filePictureForRun(lua_State* state, const std::string& file,
                                                      DeferredError& error) {
  if (!pictureFitsRun(state, file)) {
    error.set("%s", kMemoryExceeded);
    return nullptr;
  }
  Cache::CacheService* caches = Cache::CacheService::instance();
  if (!caches) return nullptr;
  return readWithinRoom(state, error, [&](uint64_t room, bool& refused) {
    return caches->image().getImage(file, room, refused);
  });
}

int loadMovie(lua_State* state, int first) {
  const LuaFunctions& lua = api();
  const int count = lua.lua_gettop(state);
  const TextArgument path = checkText(state, first);
  const bool timed = count >= first + 1;
  const double time = timed ? lua.luaL_checknumber(state, first + 1) : 0.0;
  if (count >= first + 2) lua.luaL_checkinteger(state, first + 2);
  return loadWith(state, [&](ScriptPluginInstance& run, Effect::EffectContext& context,
                             DeferredError& error) {
    if (path.empty()) return 0;
    const std::string file = mediaPath(path);
    if (!file.empty() && !pictureFitsRun(state, file)) {
      error.set("%s", kMemoryExceeded);
      return 0;
    }
    Cache::CacheService* caches = Cache::CacheService::instance();
    const double seconds = timed ? time : objectSeconds(context);
    if (caches && !file.empty()) {
      auto picture = readWithinRoom(state, error, [&](uint64_t room, bool& refused) {
        return caches->image().getFrameImage(file, seconds, room, refused);
      });
      if (error.raised()) return 0;
      run.setObjectImage(Effect::uploadPicture(std::move(picture)));
    } else {
      run.setObjectImage({});
    }
    double length = 0.0;
    Plugin::InputService* inputs = Plugin::InputService::instance();
    if (inputs && !file.empty()) {
      // A file not opened yet is opened within the run's room here too.
      const Media::DecodeRoom held(pictureRoom(state));
      if (const auto input = inputs->getInputFile(file, 1)) {
        const Plugin::MediaDescription& media = input->description();
        if (media.rate > 0)
          length = static_cast<double>(media.frameCount) * media.scale / media.rate;
      }
    }
    api().lua_pushnumber(state, length);
    return 1;
  });
}

int loadImage(lua_State* state, int first) {
  const TextArgument path = checkText(state, first);
  return loadWith(state, [&](ScriptPluginInstance& run, Effect::EffectContext&,
                             DeferredError& error) {
    if (path.empty()) return 0;
    const std::string file = mediaPath(path);
    std::shared_ptr<Media::ImageBuffer> picture;
    if (!file.empty()) picture = filePictureForRun(state, file, error);
    if (error.raised()) return 0;
    run.setObjectImage(Effect::uploadPicture(std::move(picture)));
    return 0;
  });
}

// ---- drawn pictures ----------------------------------------------------------------------

int loadText(lua_State* state, int first) {
  const LuaFunctions& lua = api();
  const int count = lua.lua_gettop(state);
  const TextArgument text = checkText(state, first);
  const double speed = count >= first + 1 ? lua.luaL_checknumber(state, first + 1) : 0.0;
  const bool timed = count >= first + 2;
  const double time = timed ? lua.luaL_checknumber(state, first + 2) : 0.0;
  if (text.size > kLongestLoadedText)
    return lua.luaL_error(state, "text too long (more than %d bytes)",
                          static_cast<int>(kLongestLoadedText));
  return loadWith(state, [&](ScriptPluginInstance& run, Effect::EffectContext& context,
                             DeferredError& error) {
    const ScriptFontState& font = scriptFontState();
    const std::u16string characters = System::utf8ToUtf16(std::string_view(text.data, text.size));
    const std::u16string family = System::utf8ToUtf16(font.name);
    const Effect::TextInput::Alignment alignment = Effect::TextInput::alignmentOf(0);
    const Effect::TextInput::Decoration decoration =
        Effect::TextInput::decorationOf(std::clamp(font.type, 0, 6));
    Media::TextDraw draw;
    draw.text = characters.c_str();
    draw.currentTime = timed ? time : objectSeconds(context);
    draw.vertical = alignment.vertical;
    draw.lineAlignment = alignment.lineAlignment;
    draw.baseFamily = family.c_str();
    draw.baseSize = font.size;
    draw.baseColor = {font.color1.red, font.color1.green, font.color1.blue, font.color1.alpha};
    draw.baseEdgeColor = {font.color2.red, font.color2.green, font.color2.blue, font.color2.alpha};
    draw.edgeRatio = decoration.outline;
    draw.shadowAlpha = decoration.shadow;
    draw.roundedEdge = decoration.roundJoins;
    draw.displaySpeed = speed;
    draw.measure();
    // Measuring and drawing are one pass each: the clock is looked at between them.
    if (ScriptRunBudget::expired()) {
      error.set("%s", ScriptRunBudget::kExceeded);
      return 0;
    }
    const int32_t width = draw.imageWidth();
    const int32_t height = draw.imageHeight();
    if (width <= 0 || height <= 0) return 0;
    // The text is drawn whole into a picture in memory, which is then laid over the image
    // through a picture of the device of as many pixels: all three count before any is made.
    const int32_t w = clampSide(width);
    const int32_t h = clampSide(height);
    if (!fitsRunMemory(state, imageBytes(w, h) + uint64_t{2} * kDrawnPixelBytes * w * h)) {
      error.set("%s", kMemoryExceeded);
      return 0;
    }
    auto image = std::make_unique<Media::ResourceBuffer>(w, h);
    image->createRenderTargetView();
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    image->clearRenderTarget(transparent);
    draw.draw(*image);
    run.setObjectImage(adopt(std::move(image)));
    return 0;
  });
}

int loadFigure(lua_State* state, int first) {
  const LuaFunctions& lua = api();
  const int count = lua.lua_gettop(state);
  const TextArgument name = checkText(state, first);
  const bool colored = count >= first + 1;
  const lua_Integer color = colored ? lua.luaL_checkinteger(state, first + 1) : 0;
  const lua_Integer size = count >= first + 2 ? lua.luaL_checkinteger(state, first + 2) : 100;
  const double line = count >= first + 3 ? lua.luaL_checknumber(state, first + 3) : 4000.0;
  const bool round = count >= first + 4 && lua.lua_toboolean(state, first + 4) != 0;
  return loadWith(state, [&](ScriptPluginInstance& run, Effect::EffectContext&,
                             DeferredError& error) {
    if (name.empty()) return 0;
    if (size <= 0) {
      run.setObjectImage({});
      return 0;
    }
    const int32_t side = clampSide(static_cast<double>(size));
    const Media::Color::Rgba colour =
        colored ? opaque(color) : Media::Color::Rgba{1.0f, 1.0f, 1.0f, 1.0f};
    const std::string_view figure(name.data, name.size);
    const Resource::FigureList& figures = Resource::ResourceService::Get().figureList();
    const auto& entries = figures.entries();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& known) { return known.name == figure; });
    const std::string path(figure);
    std::error_code failure;
    if (entry == entries.end() &&
        (path.find('\0') != std::string::npos || !std::filesystem::is_regular_file(path, failure))) {
      error.set("figure not exist");
      return 0;
    }
    // A built-in figure is drawn a band at a time in memory, each band laid over the image
    // through a picture of the device of its size.
    const uint64_t pixels = static_cast<uint64_t>(side) * static_cast<uint64_t>(side);
    const uint64_t band =
        entry == entries.end()
            ? 0
            : uint64_t{2} * kDrawnPixelBytes *
                  std::min<uint64_t>(pixels, Resource::FigureList::kBandPixels);
    if (!fitsRunMemory(state, imageBytes(side, side) + band)) {
      error.set("%s", kMemoryExceeded);
      return 0;
    }
    if (entry != entries.end()) {
      auto image = figures.createImage(static_cast<int32_t>(entry - entries.begin()), side, side,
                                       colour, toFloat(line), round, 0);
      // A figure is drawn in parts, and the rest left out once the run's time is up.
      if (ScriptRunBudget::expired()) {
        error.set("%s", ScriptRunBudget::kExceeded);
        return 0;
      }
      run.setObjectImage(adopt(std::move(image)));
      return 0;
    }
    // librsvg draws a group or a filter through pictures of the whole image in memory, four
    // bytes a pixel: room for one of them beside the image, and for the tree the document is
    // read into (a text too long to read is refused below).
    const std::uintmax_t text = std::filesystem::file_size(path, failure);
    const uint64_t tree = failure ? 0 : kTreeBytesPerByte * std::min<uint64_t>(
                                                              text, Media::SvgWeight::kMaxBytes);
    if (!fitsRunMemory(state, imageBytes(side, side) + uint64_t{4} * side * side + tree)) {
      error.set("%s", kMemoryExceeded);
      return 0;
    }
    // librsvg cannot be stopped inside a drawing: a document whose drawing would outlast
    // the run's time, or whose text alone takes long to read, is refused before it is read
    // or drawn.
    bool tooCostly = false;
    auto image = Media::SvgDocument::setSize(path, side, side, colour, 0, 0, &tooCostly);
    if (tooCostly) {
      error.set("%s", kFigureTooCostly);
      return 0;
    }
    if (ScriptRunBudget::expired()) {
      error.set("%s", ScriptRunBudget::kExceeded);
      return 0;
    }
    if (!image) {
      error.set("not supported figure file");
      return 0;
    }
    run.setObjectImage(adopt(std::move(image)));
    return 0;
  });
}

int loadPlane(lua_State* state, int first) {
  const LuaFunctions& lua = api();
  const int count = lua.lua_gettop(state);
  const lua_Integer width = lua.luaL_checkinteger(state, first);
  const lua_Integer height = lua.luaL_checkinteger(state, first + 1);
  const bool colored = count >= first + 2;
  const lua_Integer color = colored ? lua.luaL_checkinteger(state, first + 2) : 0;
  return loadWith(state, [&](ScriptPluginInstance& run, Effect::EffectContext&,
                             DeferredError& error) {
    if (width < 1 || height < 1) {
      run.setObjectImage({});
      return 0;
    }
    const int32_t w = clampSide(static_cast<double>(width));
    const int32_t h = clampSide(static_cast<double>(height));
    if (!imageWithinBound(state, w, h)) {
      error.set("%s", kMemoryExceeded);
      return 0;
    }
    auto image = std::make_unique<Media::ResourceBuffer>(w, h);
    const Media::Color::Rgba c = colored ? opaque(color) : Media::Color::Rgba{0, 0, 0, 0};
    const float rgba[4] = {c.red, c.green, c.blue, c.alpha};
    image->createRenderTargetView();
    image->clearRenderTarget(rgba);
    run.setObjectImage(adopt(std::move(image)));
    return 0;
  });
}

// ---- pieces of other images --------------------------------------------------------------

int loadFrameBuffer(lua_State* state, int first) {
  const LuaFunctions& lua = api();
  const int given = lua.lua_gettop(state) - first + 1;
  const bool keepAlpha =
      (given == 1 || given == 5) && lua.lua_toboolean(state, first + given - 1) != 0;
  const bool ranged = given >= 4;
  lua_Integer numbers[4] = {};
  if (ranged)
    for (int i = 0; i < 4; ++i) numbers[i] = lua.luaL_checkinteger(state, first + i);
  return loadWith(state, [&](ScriptPluginInstance& run, Effect::EffectContext& context,
                             DeferredError& error) {
    Media::RenderBuffer* frame = context.outputView.target;
    // A context without a frame has nothing to copy from.
    if (!frame || !frame->texture()) return 0;
    Rectangle r{0, 0, frame->width(), frame->height()};
    if (ranged) r = clampRectangle(numbers, frame->width(), frame->height());
    if (r.width == 0 || r.height == 0) {
      System::Log::write(System::Log::SCRIPT, run.definition().name, "invalid framebuffer range");
      return 0;
    }
    // The copy of the frame, and the piece cut from it unless the piece is all of it.
    const bool whole = r.width == frame->width() && r.height == frame->height();
    if (!fitsRunMemory(state, imageBytes(frame->width(), frame->height()) +
                                  (whole ? 0 : imageBytes(r.width, r.height)))) {
      error.set("%s", kMemoryExceeded);
      return 0;
    }
    std::unique_ptr<Media::ResourceBuffer> copy = frame->createResourceBuffer(keepAlpha);
    if (whole) {
      run.setObjectImage(adopt(std::move(copy)));
      return 0;
    }
    auto piece = std::make_unique<Media::ResourceBuffer>(r.width, r.height);
    piece->copyRect(*copy, r.x, r.y, static_cast<uint32_t>(r.width),
                    static_cast<uint32_t>(r.height));
    run.setObjectImage(adopt(std::move(piece)));
    return 0;
  });
}

int loadTempBuffer(lua_State* state, int first) {
  const LuaFunctions& lua = api();
  const bool ranged = lua.lua_gettop(state) >= first;
  lua_Integer numbers[4] = {};
  if (ranged)
    for (int i = 0; i < 4; ++i) numbers[i] = lua.luaL_checkinteger(state, first + i);
  return loadWith(state, [&](ScriptPluginInstance& run, Effect::EffectContext& context,
                             DeferredError& error) {
    std::shared_ptr<Media::ResourceBuffer> buffer =
        context.resourceCache ? context.resourceCache->find("tempbuffer") : nullptr;
    if (!buffer || buffer->empty()) {
      error.set("tempbuffer not exist");
      return 0;
    }
    const auto width = static_cast<int32_t>(buffer->width());
    const auto height = static_cast<int32_t>(buffer->height());
    Rectangle r{0, 0, width, height};
    if (ranged) r = clampRectangle(numbers, width, height);
    if (r.width == 0 || r.height == 0) {
      System::Log::write(System::Log::SCRIPT, run.definition().name, "invalid tempbuffer range");
      return 0;
    }
    const auto w = static_cast<uint32_t>(r.width);
    const auto h = static_cast<uint32_t>(r.height);
    if (!imageWithinBound(state, r.width, r.height)) {
      error.set("%s", kMemoryExceeded);
      return 0;
    }
    if (Media::ResourceBuffer* image = run.objectImage()) {
      if (image->width() != w || image->height() != h) image->resize(w, h);
      image->copyRect(*buffer, r.x, r.y, w, h);
      return 0;
    }
    if (r.width == width && r.height == height) {
      run.setObjectImage(adopt(buffer->clone()));
      return 0;
    }
    auto piece = std::make_unique<Media::ResourceBuffer>(r.width, r.height);
    piece->copyRect(*buffer, r.x, r.y, w, h);
    run.setObjectImage(adopt(std::move(piece)));
    return 0;
  });
}

int loadLayer(lua_State* state, int first) {
  const LuaFunctions& lua = api();
  const lua_Integer layer = lua.luaL_checkinteger(state, first);
  const bool filtered = lua.lua_gettop(state) > first && lua.lua_toboolean(state, first + 1) != 0;
  return loadWith(state, [&](ScriptPluginInstance& run, Effect::EffectContext& context,
                             DeferredError& error) {
    Effect::EffectContext copy = context;
    std::shared_ptr<Edit::Object> object;
    const Edit::Scene* scene = copy.scene;
    if (scene && layer >= 1 && layer <= scene->layerCount())
      object = scene->findObject(static_cast<int>(layer - 1), copy.frame, Edit::Scene::Video);
    Effect::EffectBase* input =
        object && !object->effects.empty() ? object->effects.front().get() : nullptr;
    if (!input || input->effectType != Effect::EffectType::Input) {
      run.setObjectImage({});
      return 0;
    }
    copy.setObject(object, object->frames());
    Effect::OwnedImage image = input->inputVideo(copy);
    if (filtered) {
      for (std::size_t i = 1; i < object->effects.size() && image; ++i) {
        Effect::EffectBase* effect = object->effects[i].get();
        if (!effect || effect->disable || effect->effectType != Effect::EffectType::Filter)
          continue;
        if (effect->mediaType != Effect::MediaType::Video &&
            effect->mediaType != Effect::MediaType::VideoAudio)
          continue;
        image = effect->filterVideo(copy, std::move(image));
      }
    }
    if (image && !imageWithinBound(state, image->width(), image->height())) {
      error.set("%s", kMemoryExceeded);
      return 0;
    }
    run.setObjectImage(image ? adopt(image->clone()) : Effect::OwnedImage());
    return 0;
  });
}

int loadBefore(lua_State* state, int) {
  return loadWith(state, [&](ScriptPluginInstance& run, Effect::EffectContext&, DeferredError&) {
    Render::RenderService* render = Render::RenderService::instance();
    run.setObjectImage(render ? render->video().takeSpareImage() : Effect::OwnedImage());
    return 0;
  });
}

}  // namespace Plugin::LuaApi
