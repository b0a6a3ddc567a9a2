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
// bound finds it gone, where a count the bound itself held would never be released. The count
// is made when the first texture is counted under the bound: most bounds (one for each call
// of a script's interface function) never see one.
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
void dropFrom(std::vector<Level>& list, std::size_t depth) {
  while (list.size() > depth) {
    if (list.back().live) list.back().live->open.store(false, std::memory_order_relaxed);
    list.pop_back();
  }
  levelCount = depth;
}

// The count of the innermost level, made (with those of the levels outside it) when missing.
const std::shared_ptr<TextureBound::Live>& innermostLive() {
  std::size_t first = levels.size();
  while (first > 0 && !levels[first - 1].live) --first;
  for (std::size_t i = first; i < levels.size(); ++i) {
    levels[i].live = std::make_shared<TextureBound::Live>();
    if (i > 0) levels[i].live->outer = levels[i - 1].live;
  }
  return levels.back().live;
}

}  // namespace

TextureBound::TextureBound(uint64_t bytes)
    : savedRefusal_(std::exchange(threadRefusal, false)) {
  // A bound inside another lives deeper on the thread's stack. One that is not deeper than
  // this one is gone without its end: the Lua error of an engine built as C jumped over it.
  std::vector<Level>& list = levels;
  std::size_t kept = list.size();
  while (kept > 0 && !std::less<const void*>()(this, list[kept - 1].owner)) --kept;
  if (kept < list.size()) dropFrom(list, kept);
  depth_ = list.size();
  list.push_back({this, bytes, nullptr});
  levelCount = list.size();
}

TextureBound::~TextureBound() {
  if (levelCount > depth_) {
    std::vector<Level>& list = levels;
    if (list[depth_].owner == this) dropFrom(list, depth_);
  }
  threadRefusal = threadRefusal || savedRefusal_;
}

bool TextureBound::roomFor(uint64_t bytes) {
  if (levelCount == 0) return true;
  for (const Level& level : levels) {
    const uint64_t live = level.live ? level.live->bytes.load(std::memory_order_relaxed) : 0;
    if (bytes > level.limit || live > level.limit - bytes) return false;
  }
  return true;
}

bool TextureBound::allows(uint64_t bytes) {
  if (roomFor(bytes)) return true;
  threadRefusal = true;
  return false;
}

TextureBound::Counted TextureBound::count(uint64_t bytes) {
  Counted counted;
  if (levelCount == 0 || bytes == 0) return counted;
  counted.live_ = innermostLive();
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
