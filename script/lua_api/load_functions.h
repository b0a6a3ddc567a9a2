#pragma once
// Loading a new object image from a script: `obj.load` with its kinds (a movie frame, an
// image file, text, a figure, a plane, a piece of the frame or of the temporary buffer, the
// object of another layer, the object drawn before), and `setfont`, which chooses the look
// of the text the "text" kind draws.
#include <lua5.1/lua.hpp>

#include <memory>
#include <string>

namespace Media {
class ImageBuffer;
}

namespace Plugin::LuaApi {

struct DeferredError;

// The picture of a file (a movie's first frame) for the run, as obj.load('image') reads it:
// decoded within what the run's memory bound leaves, whatever the file's header says. Null
// with `error` set to the run's memory error when it does not fit; null alone when the file
// gives no picture.
std::shared_ptr<Media::ImageBuffer> filePictureForRun(lua_State* state, const std::string& file,
                                                      DeferredError& error);

// obj.load (kind_or_value, ...): the kind's handler replaces the object image. A text is
// laid out only up to 16 KiB (a longer one is a Lua error), and every image a kind makes
// counts with what the run holds against the run's memory bound.
int load(lua_State* state);
// setfont and obj.setfont (name, size [, type [, col1 [, col2]]]): a name of at most 1 KiB.
int setfont(lua_State* state);

// The handlers; each reads its arguments from stack index `first`.
int loadMovie(lua_State* state, int first);
int loadImage(lua_State* state, int first);
int loadText(lua_State* state, int first);
int loadFigure(lua_State* state, int first);
int loadPlane(lua_State* state, int first);
int loadFrameBuffer(lua_State* state, int first);
int loadTempBuffer(lua_State* state, int first);
int loadLayer(lua_State* state, int first);
int loadBefore(lua_State* state, int first);

}  // namespace Plugin::LuaApi
