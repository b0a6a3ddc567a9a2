// Precompiled for the graphics library alone: its GL back-end (gpu/gl/) includes the GL
// loader's generated declarations in most of its sources, the largest headers it parses.
// The layers above use gpu.h, without them, so a GL call there does not compile.
#pragma once

#include "gpu.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
