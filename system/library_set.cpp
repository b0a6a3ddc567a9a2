/*
 * Opens shared libraries as a group: one that fails to load undoes the earlier ones, and lookups
 * try the handles in opening order.
 */
#include "system/library_set.h"

#include <dlfcn.h>

#include "system/exception.h"

namespace System {

std::string loaderError() {
  const char* text = ::dlerror();
  return text ? text : "unknown error";
}

LibrarySet::LibrarySet(std::span<const std::string> files, std::string_view what,
                       std::string_view place)
    : what_(what), place_(place) {
  for (const std::string& file : files) {
    ::dlerror();
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      // Copied before the dlclose calls below, which can replace the loader's message.
      const std::string reason = loaderError();
      // The destructor does not run when the constructor throws.
      for (void* opened : handles_) ::dlclose(opened);
      throw makeException(place_, what_ + " could not be loaded.", reason);
    }
    handles_.push_back(handle);
  }
}

LibrarySet::~LibrarySet() {
  for (void* handle : handles_) ::dlclose(handle);
}

void* LibrarySet::symbol(const char* name) const {
  for (void* handle : handles_) {
    if (void* address = ::dlsym(handle, name)) return address;
  }
  throw makeException(place_, what_ + " could not be loaded.",
                      std::string("missing function ") + name);
}

// Dropping the handles without dlclose leaves the destructor nothing to close; symbol() then
// throws for every name.
void LibrarySet::keep() { handles_.clear(); }

}  // namespace System
