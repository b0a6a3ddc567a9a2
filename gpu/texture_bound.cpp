#include "gpu/texture_bound.h"

#include <algorithm>
#include <limits>

namespace Media {
namespace {

thread_local uint64_t threadBound = std::numeric_limits<uint64_t>::max();

}  // namespace

TextureBound::TextureBound(uint64_t bytes) : saved_(threadBound) {
  threadBound = std::min(threadBound, bytes);
}

TextureBound::~TextureBound() { threadBound = saved_; }

bool TextureBound::allows(uint64_t bytes) { return bytes <= threadBound; }

}  // namespace Media
