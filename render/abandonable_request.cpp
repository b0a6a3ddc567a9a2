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
  started_ = std::chrono::steady_clock::now();
  return cancel;
}

void AbandonableRequests::end(const std::shared_ptr<Cancel>& cancel) {
  const std::lock_guard lock(mutex_);
  if (current_ == cancel) current_.reset();
}

void AbandonableRequests::abandon(int key, std::chrono::milliseconds ranFor, int unlessFrame) {
  const std::lock_guard lock(mutex_);
  if (unlessFrame >= 0 && currentFrame_ == unlessFrame) return;
  if (current_ && currentKey_ == key) current_->raiseAt(started_ + ranFor);
}

void AbandonableRequests::hold() {
  const std::lock_guard lock(mutex_);
  ++holds_;
  if (!current_) return;
  // A request given up before (the user moved on) is left to whoever gave it up.
  if (!current_->raised() && currentKey_ == 1) gaveUpPreview_ = true;
  current_->raise();
}

bool AbandonableRequests::release() {
  const std::lock_guard lock(mutex_);
  if (holds_ == 0) return false;
  if (--holds_ > 0) return false;
  return std::exchange(gaveUpPreview_, false);
}

}  // namespace Render
