// Precompiled for the graphics layer and everything above it: the GL loader's generated
// declarations and the 2D drawing and text libraries reach almost every source there through
// the graphics headers, and are by far the largest part of each file's parse.
#pragma once

#include "core.h"

#include <cairo.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <pango/pangocairo.h>
