#pragma once
// A bound on the textures a thread makes while the bound lives: the work a script's code has
// the host do (a filter that enlarges its picture, a figure it loads) makes its images under
// the script's memory bound, so that no script can have a picture of 16384 x 16384 (2 GB)
// made for it by asking the host in several steps, nor a filter's pictures of its own work,
// each within the bound, that live together past it. The textures made under a bound that
// are still alive count against it together: a texture that would not fit beside them is
// refused before any memory is asked for, and each gives its bytes back when released, on
// whatever thread, also once the bound has ended.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Media {

class TextureBound {
 public:
  // The bytes of the live textures made under one bound.
  struct Live;

  // Bounds the textures of this thread to `bytes` together; a bound inside another never
  // loosens it, and what is made under the inner one counts against both.
  explicit TextureBound(uint64_t bytes);
  ~TextureBound();
  TextureBound(const TextureBound&) = delete;
  TextureBound& operator=(const TextureBound&) = delete;

  // What the bounds of the thread that made a texture count of it, from its making to its
  // release (on any thread).
  class Counted {
   public:
    Counted() = default;
    Counted(Counted&& other) noexcept;
    Counted& operator=(Counted&& other) noexcept;
    ~Counted();
    // Whether a bound it counts against still lives: the texture's memory, once released,
    // must go back to the system, not wait for reuse out of the bound's sight.
    bool counting() const;
    // The bytes counted (0 for a texture made under no bound).
    uint64_t bytes() const { return bytes_; }

   private:
    friend class TextureBound;
    std::shared_ptr<Live> live_;
    uint64_t bytes_ = 0;
  };

  // Whether this thread may make a texture of `bytes` now, beside the live textures made
  // under its bounds.
  static bool allows(uint64_t bytes);
  // The same as a question only: no refusal is noted (true without a bound).
  static bool roomFor(uint64_t bytes);
  // Counts a texture of `bytes` this thread makes now against each of its bounds, until the
  // result is destroyed. Nothing without a bound.
  static Counted count(uint64_t bytes);
  // Sets the innermost bound of this thread anew to `bytes`, never looser than the bounds
  // outside it: what its owner counts against it changed (an image let go or kept). The
  // textures alive under it still count. Nothing without a bound.
  static void reset(uint64_t bytes);
  // Whether a texture was refused on this thread since the last ask (or the innermost
  // bound's start); forgets it. The caller tells a refusal by the bound from other failures.
  static bool takeRefusal();

 private:
  bool savedRefusal_;
  std::size_t depth_ = 0;  // the bound's place among the thread's bounds
};

}  // namespace Media
