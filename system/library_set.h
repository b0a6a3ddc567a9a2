#pragma once

// Shared libraries opened by the program itself when a feature first needs them, instead of
// by the loader at the start: a set of files opened together, searched in order for each
// function, and kept for the rest of the process once every function was found.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace System {

// The dynamic loader's account of its last failure (dlerror()), or "unknown error".
std::string loaderError();

class LibrarySet {
 public:
  // Opens each file (its own dependencies with it). `what` names the set in errors: a file
  // that cannot be opened throws "<what> could not be loaded." with the loader's reason, in
  // `place`.
  LibrarySet(std::span<const std::string> files, std::string_view what, std::string_view place);
  // Closes whatever keep() did not keep.
  ~LibrarySet();
  LibrarySet(const LibrarySet&) = delete;
  LibrarySet& operator=(const LibrarySet&) = delete;

  // The address of `name` in the first file that has it; a name none has throws
  // "<what> could not be loaded." naming the missing function.
  void* symbol(const char* name) const;
  // The same, as the function type F.
  template <class F>
  F function(const char* name) const {
    return reinterpret_cast<F>(symbol(name));
  }
  // Keeps the files loaded for the rest of the process: what their functions made lives on.
  void keep();

 private:
  std::vector<void*> handles_;
  std::string what_;
  std::string place_;
};

}  // namespace System

// Fills the member `name` of a table of functions, declared with the type of the function of
// that name, from a set: for X-macro lists of functions, with `table` and `libraries` in scope.
#define VELUMO_LIBRARY_FILL(name) table.name = libraries.function<decltype(&::name)>(#name);
