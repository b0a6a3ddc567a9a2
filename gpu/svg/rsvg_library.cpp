#include "gpu/svg/rsvg_library.h"

#include <array>
#include <string>

#include "system/library_set.h"

namespace Media::Rsvg {
namespace {

Library load() {
  static const std::array<std::string, 1> files = {"librsvg-2.so.2"};
  System::LibrarySet libraries(files, "librsvg", "Media::Rsvg::library");
  Library table;
  VELUMO_RSVG_FUNCTIONS(VELUMO_LIBRARY_FILL)
  // Its types stay registered with GObject: the library may not go again.
  libraries.keep();
  return table;
}

}  // namespace

const Library& library() {
  static const Library table = load();
  return table;
}

}  // namespace Media::Rsvg
