#pragma once
// Drawing from scripts: `obj.draw` draws the object image once more, moved, scaled, turned
// and faded; `obj.drawpoly` draws it (or plain colour) as quads whose corners the script
// gives. Both draw into the frame through the object's output, or into the temporary buffer
// when the script made it the draw target. A draw into the frame marks the object drawn, so
// its image is not output again after the run.
#include <memory>

#include <lua5.1/lua.hpp>

namespace Media {
class VertexList;
}

namespace Plugin::LuaApi {

int draw(lua_State* state);
int drawpoly(lua_State* state);

// A list of quads read from the table at `index`, each quad a table of 20, 28, 32 or 40
// numbers (texture positions in pixels of an image of width x height). Null, with the Lua
// error's text in `error`, when the table is not such a list, when the list would not fit
// in the run's memory bound, or when the run's time ran out while it was read. Raises no
// Lua error itself.
std::shared_ptr<Media::VertexList> readQuadTable(lua_State* state, int index, float width,
                                                 float height, const char** error);

}  // namespace Plugin::LuaApi
