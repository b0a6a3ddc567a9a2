#include "gpu/texture_bound.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Media {
namespace {

thread_local uint64_t threadBound = std::numeric_limits<uint64_t>::max();
thread_local bool threadRefusal = false;
thread_local const TextureBound* innermost = nullptr;

}  // namespace

TextureBound::TextureBound(uint64_t bytes)
    : saved_(threadBound),
      savedRefusal_(std::exchange(threadRefusal, false)),
      outer_(std::exchange(innermost, this)) {
  threadBound = std::min(threadBound, bytes);
}

TextureBound::~TextureBound() {
  innermost = outer_;
  threadBound = saved_;
  threadRefusal = threadRefusal || savedRefusal_;
}

bool TextureBound::allows(uint64_t bytes) {
  if (bytes <= threadBound) return true;
  threadRefusal = true;
  return false;
}

void TextureBound::reset(uint64_t bytes) {
  if (innermost) threadBound = std::min(innermost->saved_, bytes);
}

bool TextureBound::takeRefusal() { return std::exchange(threadRefusal, false); }

}  // namespace Media
