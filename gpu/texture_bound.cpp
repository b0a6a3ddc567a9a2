#include "gpu/texture_bound.h"

#include <utility>

namespace Media {

// The bytes of the live textures made under one bound (and the bounds inside it), shared
// with those textures, which may outlive the bound.
struct TextureBound::Live {
  std::atomic<uint64_t> bytes{0};
  std::atomic<bool> open{true};
  std::shared_ptr<Live> outer;
};

namespace {

thread_local bool threadRefusal = false;
thread_local TextureBound* innermost = nullptr;

}  // namespace

TextureBound::TextureBound(uint64_t bytes)
    : limit_(bytes),
      live_(std::make_shared<Live>()),
      savedRefusal_(std::exchange(threadRefusal, false)),
      outer_(std::exchange(innermost, this)) {
  if (outer_) live_->outer = outer_->live_;
}

TextureBound::~TextureBound() {
  live_->open.store(false, std::memory_order_relaxed);
  innermost = outer_;
  threadRefusal = threadRefusal || savedRefusal_;
}

bool TextureBound::allows(uint64_t bytes) {
  for (const TextureBound* bound = innermost; bound; bound = bound->outer_) {
    const uint64_t live = bound->live_->bytes.load(std::memory_order_relaxed);
    if (bytes > bound->limit_ || live > bound->limit_ - bytes) {
      threadRefusal = true;
      return false;
    }
  }
  return true;
}

TextureBound::Counted TextureBound::count(uint64_t bytes) {
  Counted counted;
  if (!innermost || bytes == 0) return counted;
  counted.live_ = innermost->live_;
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
  if (innermost) innermost->limit_ = bytes;
}

bool TextureBound::takeRefusal() { return std::exchange(threadRefusal, false); }

}  // namespace Media
