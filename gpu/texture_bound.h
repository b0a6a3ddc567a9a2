#pragma once
// A bound on the size of each texture a thread makes while the bound lives: the work a
// script's code has the host do (a filter that enlarges its picture, a figure it loads) makes
// its images under the script's memory bound, so that no script can have a picture of
// 16384 x 16384 (2 GB) made for it by asking the host in several steps. A texture over the
// bound is refused before any memory is asked for.
#include <cstdint>

namespace Media {

class TextureBound {
 public:
  // Bounds the textures of this thread to `bytes` each; a bound inside another never
  // loosens it.
  explicit TextureBound(uint64_t bytes);
  ~TextureBound();
  TextureBound(const TextureBound&) = delete;
  TextureBound& operator=(const TextureBound&) = delete;

  // Whether this thread may make a texture of `bytes` now.
  static bool allows(uint64_t bytes);
  // Sets the innermost bound of this thread anew to `bytes`, never looser than the bounds
  // outside it: what its owner counts against it changed (an image let go or kept).
  // Nothing without a bound.
  static void reset(uint64_t bytes);
  // Whether a texture was refused on this thread since the last ask (or the innermost
  // bound's start); forgets it. The caller tells a refusal by the bound from other failures.
  static bool takeRefusal();

 private:
  uint64_t saved_;
  bool savedRefusal_;
  const TextureBound* outer_;
};

}  // namespace Media
