#include "gpu/texture_bound.h"

#include <functional>
#include <utility>
#include <vector>

namespace Media {

// The bytes of the live textures made under one bound (and the bounds inside it), shared
// with those textures, which may outlive the bound.
struct TextureBound::Live {
  std::atomic<uint64_t> bytes{0};
  std::atomic<bool> open{true};
  std::shared_ptr<Live> outer;
};

namespace {

// One bound of the thread, innermost last. The list owns each bound's count of live bytes
// (the textures share it): a bound whose end was jumped over gives its count up when the next
// bound finds it gone, where a count the bound itself held would never be released.
struct Level {
  const TextureBound* owner;
  uint64_t limit;
  std::shared_ptr<TextureBound::Live> live;
};

thread_local bool threadRefusal = false;
// The list's length, read first by what any thread that makes a texture asks: the list is
// made only on a thread that sets a bound, and the end of a thread that made it frees it, so a
// thread of the graphics device or a library that never bounds anything keeps nothing to free.
thread_local std::size_t levelCount = 0;
thread_local std::vector<Level> levels;

// Lets the levels from `depth` on go, their textures no longer counting against them.
void dropFrom(std::size_t depth) {
  for (std::size_t i = depth; i < levels.size(); ++i)
    levels[i].live->open.store(false, std::memory_order_relaxed);
  levels.resize(depth);
  levelCount = depth;
}

}  // namespace

TextureBound::TextureBound(uint64_t bytes)
    : savedRefusal_(std::exchange(threadRefusal, false)) {
  // A bound inside another lives deeper on the thread's stack. One that is not deeper than
  // this one is gone without its end: the Lua error of an engine built as C jumped over it.
  std::size_t kept = levels.size();
  while (kept > 0 && !std::less<const void*>()(this, levels[kept - 1].owner)) --kept;
  dropFrom(kept);
  auto live = std::make_shared<Live>();
  if (!levels.empty()) live->outer = levels.back().live;
  depth_ = levels.size();
  levels.push_back({this, bytes, std::move(live)});
  levelCount = levels.size();
}

TextureBound::~TextureBound() {
  if (levelCount > depth_ && levels[depth_].owner == this) dropFrom(depth_);
  threadRefusal = threadRefusal || savedRefusal_;
}

bool TextureBound::allows(uint64_t bytes) {
  if (levelCount == 0) return true;
  for (const Level& level : levels) {
    const uint64_t live = level.live->bytes.load(std::memory_order_relaxed);
    if (bytes > level.limit || live > level.limit - bytes) {
      threadRefusal = true;
      return false;
    }
  }
  return true;
}

TextureBound::Counted TextureBound::count(uint64_t bytes) {
  Counted counted;
  if (levelCount == 0 || bytes == 0) return counted;
  counted.live_ = levels.back().live;
  counted.bytes_ = bytes;
  for (Live* live = counted.live_.get(); live; live = live->outer.get())
    live->bytes.fetch_add(bytes, std::memory_order_relaxed);
  return counted;
}

TextureBound::Counted::Counted(Counted&& other) noexcept
    : live_(std::move(other.live_)), bytes_(std::exchange(other.bytes_, 0)) {}

TextureBound::Counted& TextureBound::Counted::operator=(Counted&& other) noexcept {
  if (this != &other) {
    // What this counted before is given back first.
    Counted given(std::move(*this));
    live_ = std::move(other.live_);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

TextureBound::Counted::~Counted() {
  for (Live* live = live_.get(); live; live = live->outer.get())
    live->bytes.fetch_sub(bytes_, std::memory_order_relaxed);
}

bool TextureBound::Counted::counting() const {
  for (const Live* live = live_.get(); live; live = live->outer.get())
    if (live->open.load(std::memory_order_relaxed)) return true;
  return false;
}

void TextureBound::reset(uint64_t bytes) {
  if (levelCount > 0) levels.back().limit = bytes;
}

bool TextureBound::takeRefusal() { return std::exchange(threadRefusal, false); }

}  // namespace Media
