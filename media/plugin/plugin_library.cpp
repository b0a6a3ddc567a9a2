/*
 * Ties a dlopen() handle to an object's lifetime and turns loader failures into exceptions.
 */
#include "media/plugin/plugin_library.h"

#include <dlfcn.h>

#include "system/exception.h"
#include "system/library_set.h"
#include "system/log.h"

namespace Plugin {

PluginLibrary::PluginLibrary(const std::string& path, const char* place, bool keepLoaded)
    : path_(path) {
  System::Log::info(place, "dlopen: %s", path.c_str());
  ::dlerror();
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (keepLoaded ? RTLD_NODELETE : 0));
  // The destructor does not run after this throw, so dlclose() never gets a null handle.
  if (!handle_) throw System::makeException(place, "dlopen() failed.", System::loaderError());
}

PluginLibrary::~PluginLibrary() { ::dlclose(handle_); }

void* PluginLibrary::symbol(const char* name, const char* place) const {
  ::dlerror();
  void* address = ::dlsym(handle_, name);
  // A symbol whose address is null counts as missing too.
  if (!address) throw System::makeException(place, "dlsym() failed.", System::loaderError());
  return address;
}

}  // namespace Plugin
