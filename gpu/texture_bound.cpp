#include "gpu/texture_bound.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Media {
namespace {

thread_local uint64_t threadBound = std::numeric_limits<uint64_t>::max();
thread_local bool threadRefusal = false;

}  // namespace

TextureBound::TextureBound(uint64_t bytes)
    : saved_(threadBound), savedRefusal_(std::exchange(threadRefusal, false)) {
  threadBound = std::min(threadBound, bytes);
}

TextureBound::~TextureBound() {
  threadBound = saved_;
  threadRefusal = threadRefusal || savedRefusal_;
}

bool TextureBound::allows(uint64_t bytes) {
  if (bytes <= threadBound) return true;
  threadRefusal = true;
  return false;
}

bool TextureBound::takeRefusal() { return std::exchange(threadRefusal, false); }

}  // namespace Media
