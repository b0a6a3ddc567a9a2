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

// One bound of the thread, innermost last.
struct Level {
  const TextureBound* owner;
  uint64_t limit;
  std::shared_ptr<TextureBound::Live> live;
};

thread_local bool threadRefusal = false;
thread_local std::vector<Level> levels;

}  // namespace

TextureBound::TextureBound(uint64_t bytes)
    : live_(std::make_shared<Live>()), savedRefusal_(std::exchange(threadRefusal, false)) {
  // A bound inside another lives deeper on the thread's stack. One that is not deeper than
  // this one is gone without its end: the Lua error of an engine built as C jumped over it.
  while (!levels.empty() && !std::less<const void*>()(this, levels.back().owner))
    levels.pop_back();
  if (!levels.empty()) live_->outer = levels.back().live;
  depth_ = levels.size();
  levels.push_back({this, bytes, live_});
}

TextureBound::~TextureBound() {
  live_->open.store(false, std::memory_order_relaxed);
  if (levels.size() > depth_ && levels[depth_].owner == this) levels.resize(depth_);
  threadRefusal = threadRefusal || savedRefusal_;
}

bool TextureBound::allows(uint64_t bytes) {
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
  if (levels.empty() || bytes == 0) return counted;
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
  if (!levels.empty()) levels.back().limit = bytes;
}

bool TextureBound::takeRefusal() { return std::exchange(threadRefusal, false); }

}  // namespace Media
