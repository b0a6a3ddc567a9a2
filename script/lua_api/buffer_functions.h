#pragma once
// The images a script works on besides its object image, by name: the frame being composed
// ("framebuffer"), the temporary buffer ("tempbuffer") and named buffers ("cache:" and a
// name) that outlive the frame in the render's named-image cache, and the first frame of a
// file ("image:" and a path) as a source. `obj.copybuffer` copies between them,
// `obj.clearbuffer` clears one, `obj.getpixel` reads pixels of the object image or of the
// frame (one read-back per size, then plain memory reads) and `obj.pixeloption` chooses
// what and how it reads. The images they make count with what the run holds against its
// memory bound. Named buffers stay for the rest of the frame, whichever run made them: every
// run of the frame counts what they all take, and each name's entry (the cache's own budget
// counts only pixels).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <lua5.1/lua.hpp>

namespace Effect {
class EffectContext;
}
namespace Media {
class ResourceBuffer;
}

namespace Plugin::LuaApi {

int copybuffer(lua_State* state);
int clearbuffer(lua_State* state);
int getpixel(lua_State* state);
int pixeloption(lua_State* state);

// The named buffer under that name in the context's cache, or null when there is none (or
// no cache, or the buffer has no pixels).
std::shared_ptr<Media::ResourceBuffer> findNamedBuffer(Effect::EffectContext& context,
                                                       std::string_view name);

// Counts what the context's named buffers take now (every entry of its cache, made by this
// run, an earlier object's or one inside this run) with the memory of the run of this
// thread, in place of what they counted before: at a run's start, and wherever the cache may
// have changed. False when they do not fit (the run's bound is met).
bool holdNamedBuffers(const Effect::EffectContext& context);

// The named buffer of that size from the context's named-image cache: the cached one when
// its size matches, else a new one (sides clamped to 16384), stored under the name in
// either case with the cost width x height, and counted (holdNamedBuffers). Throws when the
// context has no cache.
std::shared_ptr<Media::ResourceBuffer> getNamedBuffer(Effect::EffectContext& context,
                                                      const std::string& name, int32_t width,
                                                      int32_t height);

}  // namespace Plugin::LuaApi
