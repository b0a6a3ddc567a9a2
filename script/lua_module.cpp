/*
 * Loads a Lua library at run time and fills the table of its entry points. The table is built in a
 * local copy and stored together with the handle only once each required symbol is found;
 * releasing the library clears both.
 */
#include "script/lua_module.h"

#include <dlfcn.h>

#include "system/exception.h"
#include "system/library_set.h"
#include "system/log.h"

namespace Plugin {
namespace {

constexpr const char* kLoadPlace = "Plugin::LuaModule::loadModule";

// Closes a library that failed half-way through its resolution.
struct LibraryGuard {
  void* handle;
  ~LibraryGuard() {
    if (handle) ::dlclose(handle);
  }
};

}  // namespace

void LuaModule::loadModule(const std::string& fileName) {
  // A module that already holds a library keeps it, even when fileName names another.
  if (handle_) return;
  System::Log::info(kLoadPlace, "load script module [%s]", fileName.c_str());
  ::dlerror();
  // The library's own symbols stay local: the two engines export the same names.
  LibraryGuard library{::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL)};
  if (!library.handle) throw System::makeException(kLoadPlace, "dlopen() failed.", System::loaderError());
  LuaFunctions resolved;
#define VELUMO_LUA_RESOLVE(name)                                                          \
  ::dlerror();                                                                            \
  resolved.name = reinterpret_cast<decltype(resolved.name)>(::dlsym(library.handle, #name)); \
  if (!resolved.name) throw System::makeException(kLoadPlace, "dlsym() failed.", System::loaderError());
  VELUMO_LUA_ENTRY_POINTS(VELUMO_LUA_RESOLVE)
#undef VELUMO_LUA_RESOLVE
  resolved.lua_setlevel =
      reinterpret_cast<decltype(resolved.lua_setlevel)>(::dlsym(library.handle, "lua_setlevel"));
  // All required symbols are resolved here. Clearing the guard's handle hands ownership to the
  // module; otherwise the guard would close the library on return.
  functions_ = resolved;
  handle_ = library.handle;
  library.handle = nullptr;
}

void LuaModule::freeModule() {
  if (!handle_) return;
  System::Log::info("Plugin::LuaModule::freeModule", "free script module");
  ::dlclose(handle_);
  handle_ = nullptr;
  // The old pointers led into the closed library.
  functions_ = LuaFunctions{};
}

}  // namespace Plugin
