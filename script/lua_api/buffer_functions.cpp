/*
 * Serves scripts the calls that copy, clear and read images: the object's image, the named buffers
 * of the context's cache, the framebuffer and, as a source, picture files. Names are sorted by
 * kindOf; copybuffer then finds the source, checks the run's memory bound and copies. getpixel
 * reads through readBackPixels, whose result stays in run.pixelCache for later reads. Lua argument
 * checks come before the C++ part, and errors found inside that part go into a DeferredError or
 * are thrown.
 */
#include "script/lua_api/buffer_functions.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "builtin/input/media_cache_access.h"
#include "effect/effect_context.h"
#include "gpu/image/image_buffer.h"
#include "gpu/render_buffer.h"
#include "gpu/resource/pixel_shader_list.h"
#include "gpu/resource/resource_service.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/pixel_shader.h"
#include "render/resource_cache.h"
#include "script/lua_api/host_support.h"
#include "script/lua_api/load_functions.h"
#include "system/exception.h"

namespace Plugin::LuaApi {

namespace {

constexpr int32_t kReadBackFormat = 87;  // B8G8R8A8_UNORM

// Named covers "tempbuffer" and the "cache:" names, which share the context's cache under their
// full names. Other is what the callers refuse.
enum class Buffer { Object, Named, Frame, File, Other };

Buffer kindOf(std::string_view name) {
  if (name == "object") return Buffer::Object;
  if (name == "tempbuffer" || name.substr(0, 6) == "cache:") return Buffer::Named;
  if (name == "framebuffer") return Buffer::Frame;
  if (name.substr(0, 6) == "image:") return Buffer::File;
  return Buffer::Other;
}

// The long form of a buffer name; `source` also takes "frm".
std::string_view expand(std::string_view name, bool source) {
  if (name == "obj") return "object";
  if (name == "tmp") return "tempbuffer";
  if (source && name == "frm") return "framebuffer";
  return name;
}

bool usable(const Media::ResourceBuffer* image) {
  return image && !image->empty() && image->width() > 0 && image->height() > 0;
}

Media::PixelShader& copyShader() {
  return Resource::ResourceService::Get().pixelShaders().entry(Resource::PixelShaderList::kCopy);
}

Render::ResourceCache& namedCache(Effect::EffectContext& context) {
  if (!context.resourceCache)
    throw System::makeException("Plugin::LuaApi::getNamedBuffer", "named buffer cache not set.");
  return *context.resourceCache;
}

// What an entry of the named-image cache keeps beside its pixels: its name, and the image's
// own objects on the device. However many names a script makes up, they count with the
// cache's bytes (holdNamedBuffers).
constexpr std::size_t kNamedEntryBytes = 4096;

uint64_t entryBytes(const std::string& name, const Media::ResourceBuffer* image) {
  return heldBytes(image) + kNamedEntryBytes + name.size();
}

// Keeps `image` under the name in the context's cache (in place of what the name kept) and
// counts the cache's bytes with the run's memory.
void storeNamed(Effect::EffectContext& context, const std::string& name,
                std::shared_ptr<Media::ResourceBuffer> image, int64_t pixels) {
  const uint64_t bytes = entryBytes(name, image.get());
  namedCache(context).add(name, std::move(image), pixels, bytes);
  holdNamedBuffers(context);
}

// The pixels of the chosen source in memory (B, G, R, A bytes), read back once per size.
// Null when there is none, or when the read-back (and the copy on the device it is read
// from) would not fit in the run's memory bound: then `error` says so.
std::shared_ptr<Media::ImageBuffer> readBackPixels(lua_State* state, ScriptPluginInstance& run,
                                                   DeferredError& error) {
  uint32_t width = 0;
  uint32_t height = 0;
  Media::RenderBuffer* frame = nullptr;
  Media::ResourceBuffer* image = nullptr;
  if (run.pixelSource == 1) {
    frame = run.getRenderVideoTarget().outputView.target;
    if (!frame || !frame->texture() || frame->width() <= 0 || frame->height() <= 0) return nullptr;
    width = static_cast<uint32_t>(frame->width());
    height = static_cast<uint32_t>(frame->height());
  } else {
    image = run.objectImage();
    if (!usable(image)) return nullptr;
    width = image->width();
    height = image->height();
  }
  // The size is the one thing compared. Two sources of equal size would look the same here, which
  // is why pixeloption drops the pixels when it sets the source.
  if (run.pixelCache && run.pixelCache->width == width && run.pixelCache->height == height)
    return run.pixelCache;
  // Four bytes a pixel in memory, kept for the run's next reads, and the copy they come from.
  run.pixelCache.reset();
  holdReadBack(run);
  // Widened before the product: 65536 by 65536 would wrap to 0 in 32 bits.
  const uint64_t pixels = uint64_t{width} * height;
  // For 1920 by 1080 that is 8294400 bytes in memory plus what imageBytes gives for the copy.
  if (!fitsRunMemory(state, pixels * 4 + imageBytes(width, height))) {
    error.set("%s", kMemoryExceeded);
    return nullptr;
  }
  if (frame) {
    run.pixelCache = frame->createImageBuffer(kReadBackFormat, false);
  } else {
    // The object's image is first drawn into a target of the read-back format, so that its bytes
    // come in the order getpixel indexes. The target lives just for this block.
    Media::RenderBuffer copy(static_cast<int32_t>(width), static_cast<int32_t>(height),
                             kReadBackFormat);
    copyShader().copyToRender(copy, *image);
    run.pixelCache = copy.readBack();
  }
  holdReadBack(run);
  return run.pixelCache;
}

}  // namespace

// A missing cache, a missing name and an unusable image all come back as null. The shared pointer
// keeps the buffer alive for the caller should the cache replace its entry.
std::shared_ptr<Media::ResourceBuffer> findNamedBuffer(Effect::EffectContext& context,
                                                       std::string_view name) {
  auto buffer = context.resourceCache ? context.resourceCache->find(name) : nullptr;
  return usable(buffer.get()) ? buffer : nullptr;
}

bool holdNamedBuffers(const Effect::EffectContext& context) {
  return ScriptRunBudget::hold("named buffers of the frame",
                               context.resourceCache ? context.resourceCache->bytes() : 0);
}

// Reuses the buffer of that name when its size matches the clamped one and makes a new one
// otherwise. A reused buffer still has its old pixels, so the caller draws over it.
std::shared_ptr<Media::ResourceBuffer> getNamedBuffer(Effect::EffectContext& context,
                                                      const std::string& name, int32_t width,
                                                      int32_t height) {
  Render::ResourceCache& cache = namedCache(context);
  width = clampSide(width);
  height = clampSide(height);
  std::shared_ptr<Media::ResourceBuffer> buffer = cache.find(name);
  if (!buffer || static_cast<int32_t>(buffer->width()) != width ||
      static_cast<int32_t>(buffer->height()) != height)
    buffer = std::make_shared<Media::ResourceBuffer>(width, height);
  storeNamed(context, name, buffer, static_cast<int64_t>(width) * height);
  return buffer;
}

int copybuffer(lua_State* state) {
  const TextArgument dstText = checkText(state, 1);
  const TextArgument srcText = checkText(state, 2);
  // "frm" is expanded for the source alone: as a destination it stays as it is and falls to Other,
  // while "framebuffer" in full is taken.
  const std::string_view dst = expand(std::string_view(dstText.data, dstText.size), false);
  const std::string_view src = expand(std::string_view(srcText.data, srcText.size), true);
  const Buffer from = kindOf(src);
  const Buffer to = kindOf(dst);
  // The object takes any source but itself, a named buffer takes all four sources, and the
  // framebuffer takes the object or a named buffer. A file can be read but not written.
  const bool allowed = to != Buffer::Other && to != Buffer::File && from != Buffer::Other &&
                       !(from == Buffer::Object && to == Buffer::Object) &&
                       !((from == Buffer::Frame || from == Buffer::File) && to == Buffer::Frame);
  if (!allowed) {
    DeferredError error;
    error.set("invalid buffer type. src=%.*s dst=%.*s", static_cast<int>(std::min<std::size_t>(src.size(), 200)),
              src.data(), static_cast<int>(std::min<std::size_t>(dst.size(), 200)), dst.data());
    // Passed through "%s" so that a percent sign in a buffer name is not read as a format.
    return api().luaL_error(state, "%s", error.text);
  }
  return hostCallRaising(state, [&](DeferredError& error) {
    ScriptPluginInstance& run = *currentScriptInstance();
    Effect::EffectContext& context = run.getRenderVideoTarget();
    Media::RenderBuffer* frame = context.outputView.target;
    const std::string target(dst);
    // The source as an image of the GPU, or the frame.
    std::shared_ptr<Media::ResourceBuffer> named;
    // A borrowed pointer: for a named source, `named` holds the buffer until the copy is done,
    // even if the cache drops it.
    Media::ResourceBuffer* image = nullptr;
    std::shared_ptr<Media::ImageBuffer> picture;
    switch (from) {
      case Buffer::Object:
        image = run.objectImage();
        if (!usable(image)) image = nullptr;
        break;
      case Buffer::Named:
        named = findNamedBuffer(context, src);
        image = named.get();
        break;
      case Buffer::Frame:
        if (!frame || !frame->texture()) frame = nullptr;
        break;
      case Buffer::File: {
        const std::string_view path = src.substr(6);
        // Decoded within the run's room, as obj.load('image') decodes it.
        if (path.find('\0') == std::string_view::npos && !path.empty())
          picture = filePictureForRun(state, resolveScriptPath(path), error);
        // Leaves before the test for a missing source, which would push false where an error is
        // due.
        if (error.raised()) return 0;
        break;
      }
      case Buffer::Other:
        break;
    }
    const bool present = from == Buffer::Frame ? frame != nullptr
                         : from == Buffer::File ? picture != nullptr
                                                : image != nullptr;
    if (!present) {
      api().lua_pushboolean(state, 0);
      return 1;
    }
    // Copying a buffer onto itself would have the shader read and write one image, as
    // getNamedBuffer would return the source. The source is known to exist by now, so the answer
    // is true.
    if (from == Buffer::Named && to == Buffer::Named && src == dst) {
      api().lua_pushboolean(state, 1);
      return 1;
    }
    // The images a copy into the object or a named buffer makes: one of the source's size
    // (a picture of a file is uploaded first, then copied into the cache).
    if (to == Buffer::Object || to == Buffer::Named) {
      const uint64_t source =
          from == Buffer::Frame  ? imageBytes(frame->width(), frame->height())
          : from == Buffer::File ? imageBytes(picture->width, picture->height)
                                 : imageBytes(image->width(), image->height());
      const bool uploadedAndCopied = from == Buffer::File && to == Buffer::Named;
      // A new name's entry counts too.
      const bool newEntry = to == Buffer::Named && context.resourceCache &&
                            !context.resourceCache->find(target);
      // A file whose image takes S bytes, copied to the new name "cache:a", asks for 2 * S + 4096
      // + 7 bytes; with an existing name it asks for 2 * S.
      if (!fitsRunMemory(state, (uploadedAndCopied ? 2 * source : source) +
                                    (newEntry ? kNamedEntryBytes + target.size() : 0))) {
        // Neither the object nor the cache has been touched yet, so the target keeps its old
        // image.
        error.set("%s", kMemoryExceeded);
        return 0;
      }
    }
    switch (to) {
      case Buffer::Object:
        // Cloned, so that drawing on the object later leaves the named buffer as it was.
        if (from == Buffer::Named) run.setObjectImage(Effect::adoptBuffer(image->clone()));
        if (from == Buffer::Frame)
          run.setObjectImage(Effect::adoptBuffer(frame->createResourceBuffer(true)));
        if (from == Buffer::File) run.setObjectImage(Effect::uploadPicture(picture));
        holdObjectImage(run);
        break;
      case Buffer::Named:
        if (from == Buffer::Frame) {
          auto buffer = getNamedBuffer(context, target, frame->width(), frame->height());
          copyShader().drawRenderInput(*buffer, *frame);
        } else if (from == Buffer::File) {
          Effect::OwnedImage uploaded = Effect::uploadPicture(picture);
          if (!uploaded) {
            api().lua_pushboolean(state, 0);
            return 1;
          }
          const int64_t cost = static_cast<int64_t>(uploaded->width()) * uploaded->height();
          // The cache needs a shared pointer of its own, so it gets a clone and the upload is
          // freed at the end of the block. For that moment both exist, hence the doubled size
          // above.
          storeNamed(context, target, std::shared_ptr<Media::ResourceBuffer>(uploaded->clone()),
                     cost);
        } else {
          auto buffer = getNamedBuffer(context, target, static_cast<int32_t>(image->width()),
                                       static_cast<int32_t>(image->height()));
          copyShader().drawInput(*buffer, *image, nullptr);
        }
        break;
      case Buffer::Frame:
        // The first switch looks at the frame just when it is the source, so as a destination it
        // is tested here.
        if (!frame || !frame->texture()) {
          api().lua_pushboolean(state, 0);
          return 1;
        }
        // The framebuffer keeps its size, unlike the other targets, so a 640 by 480 image copied
        // onto a 1280 by 720 frame raises an error.
        if (static_cast<int32_t>(image->width()) != frame->width() ||
            static_cast<int32_t>(image->height()) != frame->height()) {
          error.set("different buffer size. src=%.200s dst=%.200s", std::string(src).c_str(),
                    target.c_str());
          return 0;
        }
        copyShader().copyToRender(*frame, *image);
        break;
      default:
        break;
    }
    // The copy may have replaced the temporary buffer by one of another size.
    if (dst == "tempbuffer" && run.temporaryBuffer)
      run.temporaryBuffer = findNamedBuffer(context, dst);
    api().lua_pushboolean(state, 1);
    return 1;
  });
}

// Takes long names alone, as it does not call expand: "obj" or "tmp" raises the error. A missing
// image or buffer is passed over, and no value is returned either way.
int clearbuffer(lua_State* state) {
  const LuaFunctions& lua = api();
  const TextArgument nameText = checkText(state, 1);
  // The count of arguments decides, not the value: color 0 clears to opaque black, no color to
  // transparent black.
  const bool colored = lua.lua_gettop(state) >= 2;
  const lua_Integer color = colored ? lua.luaL_checkinteger(state, 2) : 0;
  const std::string_view name(nameText.data, nameText.size);
  const Buffer kind = kindOf(name);
  if (kind != Buffer::Object && kind != Buffer::Named && kind != Buffer::Frame)
    return lua.luaL_error(state, "invalid buffer type. target=%s", nameText.data);
  return hostCall(state, [&] {
    ScriptPluginInstance& run = *currentScriptInstance();
    float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (colored) {
      rgba[0] = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
      rgba[1] = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
      rgba[2] = static_cast<float>(color & 0xFF) / 255.0f;
      rgba[3] = 1.0f;
    }
    if (kind == Buffer::Object) {
      Media::ResourceBuffer* image = run.objectImage();
      if (!usable(image)) return 0;
      image->createRenderTargetView();
      image->clearRenderTarget(rgba);
      return 0;
    }
    Effect::EffectContext& context = run.getRenderVideoTarget();
    if (kind == Buffer::Named) {
      if (auto buffer = findNamedBuffer(context, name)) {
        buffer->createRenderTargetView();
        buffer->clearRenderTarget(rgba);
      }
      return 0;
    }
    if (Media::RenderBuffer* frame = context.outputView.target) frame->clear(rgba);
    return 0;
  });
}

// Sets how later getpixel calls answer: "type" the form of the result, "get" the image read. An
// unknown value falls back to 0, the packed color or the object.
int pixeloption(lua_State* state) {
  const TextArgument nameText = checkText(state, 1);
  const TextArgument valueText = checkText(state, 2);
  const std::string_view name(nameText.data, nameText.size);
  const std::string_view value(valueText.data, valueText.size);
  if (name != "type" && name != "get") return api().luaL_error(state, "unsupported");
  return hostCall(state, [&] {
    ScriptPluginInstance& run = *currentScriptInstance();
    if (name == "type") {
      run.pixelType = value == "rgb" ? 1 : value == "yc" ? 2 : 0;
      return 0;
    }
    run.pixelSource = value == "framebuffer" || value == "frm" ? 1 : 0;
    // Dropped even if the source stays the same, so a script can set "get" again to have fresh
    // pixels read.
    run.pixelCache.reset();
    holdReadBack(run);
    return 0;
  });
}

// Without arguments gives the size of the object's image, or 0 and 0 without one. With a position
// it gives the pixel there, in the form set by the third argument or else by pixeloption.
int getpixel(lua_State* state) {
  const LuaFunctions& lua = api();
  const int count = lua.lua_gettop(state);
  if (count == 0) {
    return hostCall(state, [&] {
      const Media::ResourceBuffer* image = currentScriptInstance()->objectImage();
      lua.lua_pushinteger(state, image ? image->width() : 0);
      lua.lua_pushinteger(state, image ? image->height() : 0);
      return 2;
    });
  }
  const lua_Integer x = lua.luaL_checkinteger(state, 1);
  const lua_Integer y = count >= 2 ? lua.luaL_checkinteger(state, 2) : 0;
  int type = -1;
  if (count >= 3) {
    const TextArgument text = checkText(state, 3);
    const std::string_view name(text.data, text.size);
    type = name == "rgb" ? 1 : name == "yc" ? 2 : 0;
  }
  return hostCallRaising(state, [&](DeferredError& error) {
    ScriptPluginInstance& run = *currentScriptInstance();
    const std::shared_ptr<Media::ImageBuffer> pixels = readBackPixels(state, run, error);
    // No source returns no values. After a refused read-back the error is already set, and
    // hostCallRaising raises it.
    if (!pixels || pixels->width == 0 || pixels->height == 0) return 0;
    // Positions outside the image read its edge: in a width of 100, x = -5 gives column 0 and x =
    // 250 column 99. Clamping as lua_Integer keeps a negative x from wrapping to a large column.
    const auto column = static_cast<uint32_t>(
        std::clamp<lua_Integer>(x, 0, static_cast<lua_Integer>(pixels->width) - 1));
    const auto row = static_cast<uint32_t>(
        std::clamp<lua_Integer>(y, 0, static_cast<lua_Integer>(pixels->height) - 1));
    const uint8_t* pixel = pixels->row(row) + static_cast<std::size_t>(column) * 4;
    const int b = pixel[0], g = pixel[1], r = pixel[2], a = pixel[3];
    switch (type < 0 ? run.pixelType : type) {
      case 1:
        lua.lua_pushinteger(state, r);
        lua.lua_pushinteger(state, g);
        lua.lua_pushinteger(state, b);
        lua.lua_pushinteger(state, a);
        return 4;
      case 2: {
        // Channels go from 0..255 to 0..4096 before the weights. White gives 4096, 0, 0; pure red
        // gives 1225, -692, 2048, so the second and third values can be negative.
        const float scale = 4096.0f / 255.0f;
        const float rs = static_cast<float>(r) * scale;
        const float gs = static_cast<float>(g) * scale;
        const float bs = static_cast<float>(b) * scale;
        lua.lua_pushinteger(state, std::lround(0.299f * rs + 0.587f * gs + 0.114f * bs));
        lua.lua_pushinteger(state, std::lround(-0.169f * rs - 0.331f * gs + 0.5f * bs));
        lua.lua_pushinteger(state, std::lround(0.5f * rs - 0.419f * gs - 0.081f * bs));
        lua.lua_pushinteger(state, std::lround(static_cast<float>(a) * scale));
        return 4;
      }
      default:
        // Red 255, green 128, blue 0 pack to 0xFF8000; alpha follows as a fraction, 128 giving
        // about 0.502.
        lua.lua_pushinteger(state, (r << 16) | (g << 8) | b);
        lua.lua_pushnumber(state, a / 255.0);
        return 2;
    }
  });
}

}  // namespace Plugin::LuaApi
