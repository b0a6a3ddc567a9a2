#pragma once
// The binding to one Lua library, loaded at run time by file name: the library's handle and
// the table of its entry points that the host and the interface functions call. Nothing in
// the program links a Lua library; the headers give only the types and constants.
#include <string>

#include <lua5.1/lua.hpp>

namespace Plugin {

// The entry points, in the order they are resolved.
#define VELUMO_LUA_ENTRY_POINTS(X)                                                          \
  X(luaL_checknumber) X(luaL_checkinteger) X(luaL_checklstring) X(lua_pcall)               \
  X(lua_tolstring) X(luaL_loadstring) X(lua_settop) X(luaL_register) X(luaL_openlibs)      \
  X(luaL_newstate) X(lua_close) X(lua_pushnumber) X(lua_setfield) X(lua_pushnil)           \
  X(lua_getfield) X(lua_tonumber) X(lua_tointeger) X(lua_pushinteger) X(lua_gettop)        \
  X(lua_createtable) X(lua_pushboolean) X(lua_isnumber) X(lua_isstring) X(lua_sethook)     \
  X(luaL_error) X(lua_settable) X(lua_type) X(lua_gettable) X(lua_pushstring)              \
  X(lua_pushlightuserdata) X(lua_touserdata) X(lua_toboolean) X(lua_isuserdata)            \
  X(lua_newuserdata) X(lua_next) X(lua_objlen) X(lua_rawget)                               \
  X(lua_checkstack) X(lua_rawgeti)                                                         \
  X(lua_newstate) X(lua_gc) X(lua_cpcall) X(lua_rawset) X(lua_rawseti) X(lua_pushlstring)  \
  X(lua_pushvalue) X(lua_call) X(lua_error) X(lua_atpanic) X(lua_pushcclosure)             \
  X(lua_insert) X(lua_replace) X(lua_remove) X(lua_concat) X(lua_getmetatable)             \
  X(lua_setmetatable) X(lua_getfenv) X(lua_setfenv) X(lua_getstack) X(lua_getinfo)         \
  X(luaL_checkstack) X(luaL_optinteger) X(luaL_optlstring) X(luaL_checktype)               \
  X(luaL_checkany) X(luaL_argerror) X(lua_rawequal) X(lua_lessthan) X(lua_tothread)     \
  X(lua_typename) X(luaL_buffinit) X(luaL_addlstring) X(luaL_addvalue) X(luaL_pushresult)  \
  X(luaL_prepbuffer) X(lua_getallocf) X(luaL_loadbuffer) X(luaL_where) X(luaL_checkoption) \
  X(lua_resume) X(lua_xmove) X(lua_status) X(lua_topointer) X(lua_load)

// The Lua function table of an engine: one pointer per entry point, all set or all null.
struct LuaFunctions {
#define VELUMO_LUA_MEMBER(name) decltype(&::name) name = nullptr;
  VELUMO_LUA_ENTRY_POINTS(VELUMO_LUA_MEMBER)
#undef VELUMO_LUA_MEMBER
  // Lua 5.1 only (null for LuaJIT): gives a coroutine the C nesting of the thread that
  // resumes it, as the library's own resume does, so that nesting stays bounded.
  decltype(&::lua_setlevel) lua_setlevel = nullptr;
};

class LuaModule {
 public:
  LuaModule() = default;
  ~LuaModule() { freeModule(); }
  LuaModule(const LuaModule&) = delete;
  LuaModule& operator=(const LuaModule&) = delete;

  // Loads the library once ("load script module [%s]" at INFO) and resolves every entry
  // point. A library that cannot be loaded throws "dlopen() failed.", one that lacks an
  // entry point "dlsym() failed." (the loader's text as the note); either way nothing stays
  // loaded, so the next call tries again and a half-resolved table is never used.
  void loadModule(const std::string& fileName);
  // Releases the library ("free script module" at INFO) when one is loaded.
  void freeModule();

  bool isLoaded() const { return handle_ != nullptr; }
  const LuaFunctions& functions() const { return functions_; }

 private:
  void* handle_ = nullptr;
  LuaFunctions functions_;
};

}  // namespace Plugin
