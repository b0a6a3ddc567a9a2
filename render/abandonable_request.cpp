#include "render/abandonable_request.h"

#include <utility>

namespace Render {

std::shared_ptr<AbandonableRequests::Cancel> AbandonableRequests::begin(int key, int frame) {
  if (!abandonable(key)) return nullptr;
  auto cancel = std::make_shared<Cancel>();
  const std::lock_guard lock(mutex_);
  if (holds_ > 0) {
    cancel->raise();
    if (key == 1) gaveUpPreview_ = true;
  }
  current_ = cancel;
  currentKey_ = key;
  currentFrame_ = frame;
  started_ = now_();
  // The frame asked for again after an edit gave it up for its length (the edit's change
  // asks for it) is as slow as before; what was slow at another place says nothing of this.
  currentSlow_ = slow_ && frame >= 0 && slow_->key == key && slow_->frame == frame;
  if (!currentSlow_) slow_.reset();
  return cancel;
}

void AbandonableRequests::end(const std::shared_ptr<Cancel>& cancel) {
  const std::lock_guard lock(mutex_);
  if (current_ == cancel) {
    if (currentKey_ == 1 && cancel && !cancel->raised())
      lastShown_ = now_();
    current_.reset();
    currentSlow_ = false;
  }
  // A request that finished shows that the place is drawn within reach again.
  if (cancel && !cancel->raised()) slow_.reset();
}

void AbandonableRequests::abandon(int key, std::chrono::milliseconds ranFor, int unlessFrame) {
  const std::lock_guard lock(mutex_);
  if (unlessFrame >= 0 && currentFrame_ == unlessFrame) return;
  if (current_ && currentKey_ == key) current_->raiseAt(started_ + ranFor);
}

void AbandonableRequests::hold(int scene) {
  const std::lock_guard lock(mutex_);
  ++holds_;
  if (!current_) return;
  // A request given up before (the user moved on) is left to whoever gave it up.
  if (!current_->raised()) {
    if (currentKey_ == 1) gaveUpPreview_ = true;
    if (currentRanLong()) {
      slow_ = Place{currentKey_, currentFrame_, scene};
      if (currentKey_ == 1) lastSlowGivenUp_ = now_();
    }
  }
  current_->raise();
}

bool AbandonableRequests::release() {
  const std::lock_guard lock(mutex_);
  if (holds_ == 0) return false;
  if (--holds_ > 0) return false;
  return std::exchange(gaveUpPreview_, false);
}

bool AbandonableRequests::knownSlow(int scene) {
  const std::lock_guard lock(mutex_);
  if (!current_) return false;
  if (current_->raised()) return true;
  if (currentRanLong()) return true;
  return currentSlow_ && slow_ && slow_->scene == scene;
}

bool AbandonableRequests::overdue() {
  const std::lock_guard lock(mutex_);
  return current_ && currentKey_ == 1 && !current_->raised() &&
         now_() - lastShown_ >= kShownAtLeastEvery &&
         lastSlowGivenUp_ <= lastShown_;
}

bool AbandonableRequests::currentRanLong() const {
  return currentFrame_ >= 0 && now_() - started_ >= kSlowAfter;
}

}  // namespace Render
