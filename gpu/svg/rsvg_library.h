#pragma once
// librsvg, opened when the first SVG drawing or colour glyph is drawn rather than by the
// loader at the start: most projects draw none, and the library with what it brings along
// took about 2 MB of every process and a part of its start.
#include <librsvg/rsvg.h>

#include <memory>

#define VELUMO_RSVG_FUNCTIONS(X)   \
  X(rsvg_handle_new_from_data)     \
  X(rsvg_handle_render_document)   \
  X(rsvg_handle_has_sub)           \
  X(rsvg_handle_render_layer)

namespace Media::Rsvg {

struct Library {
#define VELUMO_RSVG_DECLARE(name) decltype(&::name) name = nullptr;
  VELUMO_RSVG_FUNCTIONS(VELUMO_RSVG_DECLARE)
#undef VELUMO_RSVG_DECLARE
};

// The functions, the library opened on the first call (from any thread). A library that
// cannot be opened, or lacks a function, throws "librsvg could not be loaded." with the
// loader's reason, on this and every later call.
const Library& library();

struct HandleDeleter {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleDeleter>;
using Error = std::unique_ptr<GError, ErrorDeleter>;

}  // namespace Media::Rsvg
