// Precompiled for the graphics layer and everything above it: the 2D drawing and text
// libraries reach almost every source there through the graphics headers, and are the
// largest part of each file's parse. The GL loader is not here: only the graphics layer's
// GL back-end may see GL, and its library adds the loader in gpu_gl.h.
#pragma once

#include "core.h"

#include <cairo.h>
#include <pango/pangocairo.h>
