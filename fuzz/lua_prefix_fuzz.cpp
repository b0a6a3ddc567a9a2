// Feeds arbitrary bytes as the text values of a script's parameters, as a project file may
// hold them. The assignments built from them must load as Lua, stay on one line, and give
// the script exactly the bytes of each value, on both engines.
#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <lua5.1/lua.hpp>

#include "fuzz/fuzz_support.h"
#include "script/lua_literal.h"

namespace {

using FuzzSupport::fail;

// The few entry points of one Lua library the target needs, taken by name as the program
// takes them.
struct Engine {
  explicit Engine(const char* file) {
    void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) fail("a Lua library does not load");
#define VELUMO_TAKE(name) name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));
    VELUMO_TAKE(luaL_newstate)
    VELUMO_TAKE(luaL_loadstring)
    VELUMO_TAKE(lua_pcall)
    VELUMO_TAKE(lua_tolstring)
    VELUMO_TAKE(lua_settop)
    VELUMO_TAKE(lua_type)
#undef VELUMO_TAKE
    state = luaL_newstate();
    if (!state) fail("no Lua state");
  }
  decltype(&::luaL_newstate) luaL_newstate;
  decltype(&::luaL_loadstring) luaL_loadstring;
  decltype(&::lua_pcall) lua_pcall;
  decltype(&::lua_tolstring) lua_tolstring;
  decltype(&::lua_settop) lua_settop;
  decltype(&::lua_type) lua_type;
  lua_State* state;
};

void check(Engine& lua, const std::string& chunk, const std::vector<std::string_view>& values) {
  if (lua.luaL_loadstring(lua.state, chunk.c_str()) != 0) fail("the assignments do not load");
  if (lua.lua_pcall(lua.state, 0, static_cast<int>(values.size()), 0) != 0)
    fail("the assignments do not run");
  for (std::size_t index = 0; index < values.size(); ++index) {
    const int slot = static_cast<int>(index) + 1;
    if (lua.lua_type(lua.state, slot) != LUA_TSTRING) fail("a value is no string");
    std::size_t length = 0;
    const char* text = lua.lua_tolstring(lua.state, slot, &length);
    if (std::string_view(text, length) != values[index]) fail("a value changed on the way");
  }
  lua.lua_settop(lua.state, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine lua("liblua5.1.so.0");
  static Engine luaJit("libluajit-5.1.so.2");
  if (size == 0) return 0;
  // The first byte chooses how many values the rest is cut into.
  const std::size_t count = 1 + data[0] % 4;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string_view> values;
  std::string prefix;
  std::string results = "return ";
  for (std::size_t index = 0; index < count; ++index) {
    const std::size_t from = rest.size() * index / count;
    const std::size_t to = rest.size() * (index + 1) / count;
    values.push_back(rest.substr(from, to - from));
    const std::string name = "local v" + std::to_string(index);
    Plugin::appendAssignment(prefix, name, Plugin::luaStringLiteral(values.back()));
    results += (index ? ",v" : "v") + std::to_string(index);
  }
  if (prefix.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
    fail("the assignments span lines or hold a NUL");
  check(lua, prefix + results, values);
  check(luaJit, prefix + results, values);
  return 0;
}
