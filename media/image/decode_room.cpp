#include "media/image/decode_room.h"

#include <algorithm>

namespace Media {
namespace {

thread_local DecodeRoom* current = nullptr;

}  // namespace

DecodeRoom::DecodeRoom(uint64_t pixels)
    : pixels_(std::min(pixels, DecodeRoom::pixels())), outer_(current) {
  current = this;
}

DecodeRoom::~DecodeRoom() {
  current = outer_;
  // An inner room's refusal is also a refusal for the caller that held the outer one.
  if (refused_ && outer_) outer_->refused_ = true;
}

uint64_t DecodeRoom::pixels() { return current ? current->pixels_ : kUnbounded; }

bool DecodeRoom::fits(uint64_t pixels) {
  if (!current || pixels <= current->pixels_) return true;
  current->refused_ = true;
  return false;
}

uint64_t DecodeRoom::bytes() {
  const uint64_t room = pixels();
  return room > kUnbounded / kBytesPerPixel ? kUnbounded : room * kBytesPerPixel;
}

void DecodeRoom::noteRefused() {
  if (current) current->refused_ = true;
}

bool DecodeRoom::refusedSoFar() { return current && current->refused_; }

}  // namespace Media
