#include "render/abandonable_request.h"

namespace Render {

std::shared_ptr<AbandonableRequests::Cancel> AbandonableRequests::begin(int key, int frame) {
  if (!abandonable(key)) return nullptr;
  auto cancel = std::make_shared<Cancel>();
  const std::lock_guard lock(mutex_);
  if (holds_ > 0) cancel->raise();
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
  if (current_) current_->raise();
}

void AbandonableRequests::release() {
  const std::lock_guard lock(mutex_);
  if (holds_ > 0) --holds_;
}

}  // namespace Render
