#include "gpu/device_work.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "gpu/gl/gl_context.h"
#include "gpu/gl/gl_device.h"
#include "gpu/gl/gl_error.h"
#include "gpu/texture_bound.h"
#include "system/log.h"
#include "system/page_block.h"

namespace Media {
namespace {

thread_local DeviceWork::Meter* threadMeter = nullptr;
thread_local const DeviceWork::Placement* threadPlacement = nullptr;
thread_local uint64_t threadSamples = 1;
// The reads of every loose piece under a PieceReads scope; 0 without one (sized by cost).
thread_local uint64_t threadLoosePieceReads = 0;
// What this thread's metered work let go of since the queue was last settled for it, and
// what the settles for the room alone gave back since the heap was last trimmed.
thread_local uint64_t releasedSinceSettle = 0;
thread_local uint64_t settledSinceTrim = 0;

// What Mesa's software rasteriser keeps of a queued triangle (its set-up: the plane
// equations of every input) and of each 64 x 64 tile it touches (a bin command), rounded up
// from what a loop of full-frame draws held.
constexpr uint64_t kBytesPerPrimitive = 512;
constexpr uint64_t kPixelsPerHeldByte = 128;

// What smaller pictures let go of may hold beyond the room a run's bound leaves before they
// settle the queue.
constexpr uint64_t kHeldPastTheRoom = uint64_t{8} << 20;

// How long one wait for the device lasts before the caller's stop is asked again.
constexpr GLuint64 kWaitSliceNanoseconds = 5'000'000;

}  // namespace

uint64_t DeviceWork::heldBytes(const Piece& piece) {
  return piece.bytes + piece.primitives * kBytesPerPrimitive + piece.pixels / kPixelsPerHeldByte;
}

DeviceWork::Scope::Scope(Meter* meter) : saved_(std::exchange(threadMeter, meter)) {}

DeviceWork::Scope::~Scope() { threadMeter = saved_; }

bool DeviceWork::metered() noexcept { return threadMeter != nullptr; }

bool DeviceWork::admit(const Piece& piece) { return !threadMeter || threadMeter->admit(piece); }

bool DeviceWork::stopped() { return threadMeter && threadMeter->stopped(); }

void DeviceWork::upload(uint64_t bytes) {
  if (threadMeter) threadMeter->admit(Piece{0, bytes, 0});
}

void DeviceWork::released(uint64_t bytes) noexcept {
  if (!threadMeter) return;
  // Smaller pictures are counted together: made in two sizes in turn (each a little under
  // kSettleBytes), they left holes in the heap that the next did not fit, and the heap grew
  // by hundreds of megabytes within a run whose own count stayed within its bound, and kept
  // them after. Settled once a few large pictures' worth were let go (a settle waits for the
  // device: after each one's worth, a loop of blurs took a quarter longer), or sooner once
  // what the driver may still hold of them would not fit in the room the run's bound leaves
  // beside the pictures that live (this one's bytes leave its count as it goes), with a few
  // megabytes over: a figure of 4000 pixels a side, drawn in bands while the one it replaced
  // lived, took the bound whole, and the bands let go raised the program's peak 35 MB past
  // it; and at the bound a settle for every picture of 4 MB let go made a loop of them three
  // times slower. What is left goes back as the next run starts (letGoOfReleasedPictures).
  releasedSinceSettle += bytes;
  const uint64_t held = releasedSinceSettle - bytes;
  const bool forRoomOnly = bytes < kSettleBytes && releasedSinceSettle < kSettleBytesTogether;
  if (forRoomOnly && (held <= kHeldPastTheRoom || TextureBound::roomFor(held - kHeldPastTheRoom)))
    return;
  settledSinceTrim += releasedSinceSettle;
  releasedSinceSettle = 0;
  // Called as a texture goes (a destructor): a hand-over the device refuses (a fence it
  // cannot make) leaves the queue as it is, and the texture goes all the same.
  try {
    threadMeter->settle();
    // The driver may still hold the texture once the work that used it is done
    // (GlContext::releaseDriverHolds): let go now, after the settled queue; once the run's
    // time is up the queue was not settled, the wait would outlast the run, and the next
    // run lets the memory go instead.
    if (GlContext* context = GlDevice::currentIfAny()) {
      if (threadMeter->stopped()) {
        context->noteDriverHolds();
      } else {
        context->releaseDriverHolds();
        context->finish();
      }
    }
  } catch (const std::exception& failure) {
    System::Log::warn("Media::DeviceWork::released", "queue not settled.\n%s", failure.what());
  }
  // The driver took the texture's memory from the heap, which keeps what is freed at its
  // top for the work that follows: given back, or the next textures of the run, placed
  // beside it, add to it. Settles for the room alone trim once a large picture's worth went
  // back through them: a trim at each (every few megabytes at the bound) made a loop of small
  // pictures three times slower, and none let pictures of several sizes grow the heap 100 MB
  // past the bound.
  if (forRoomOnly && settledSinceTrim < kSettleBytes) return;
  settledSinceTrim = 0;
  System::trimHeap(System::HeapTop::GiveBack);
}

void DeviceWork::letGoOfReleasedPictures() noexcept {
  if (GlContext* context = GlDevice::currentIfAny()) context->releasePendingDriverHolds();
  // Smaller pictures the last runs let go of, not settled within them.
  if (releasedSinceSettle >= kSettleBytes) {
    releasedSinceSettle = 0;
    System::trimHeap(System::HeapTop::GiveBack);
  }
}

uint64_t DeviceWork::targetPixels() {
  const GlContext* context = GlDevice::currentIfAny();
  return context ? uint64_t{context->targetWidth()} * context->targetHeight() : 0;
}

DeviceWork::Samples::Samples(uint64_t perPixel)
    : saved_(std::exchange(threadSamples, std::max<uint64_t>(perPixel, 1))) {}

DeviceWork::Samples::~Samples() { threadSamples = saved_; }

uint64_t DeviceWork::samplesPerPixel() noexcept { return threadSamples; }

DeviceWork::PieceReads::PieceReads(uint64_t reads)
    : saved_(std::exchange(threadLoosePieceReads, std::max<uint64_t>(reads, 1))) {}

DeviceWork::PieceReads::~PieceReads() { threadLoosePieceReads = saved_; }

uint64_t DeviceWork::loosePieceReads() noexcept {
  return threadLoosePieceReads != 0 ? threadLoosePieceReads : kLoosePieceReads;
}

DeviceWork::Tile DeviceWork::pieceTile(uint64_t width, uint64_t height, uint64_t perPixel,
                                       uint64_t pieceReads) {
  width = std::max<uint64_t>(width, 1);
  height = std::max<uint64_t>(height, 1);
  const uint64_t pixels = pieceReads / std::max<uint64_t>(perPixel, 1);
  if (pixels / width >= height) return {width, height};
  const auto whole = [](uint64_t count) { return count - count % kPieceSquare; };
  if (pixels / width >= kPieceSquare) return {width, whole(pixels / width)};
  const uint64_t rows = std::min(height, kPieceSquare);
  return {std::min(width, std::max(whole(pixels / rows), kPieceSquare)), rows};
}

uint64_t DeviceWork::bandRows(uint64_t width, uint64_t perPixel) {
  const uint64_t rowCost = std::max<uint64_t>(width, 1) * std::max<uint64_t>(perPixel, 1);
  return std::max<uint64_t>(kPiecePixels / rowCost, 1);
}

DeviceWork::PieceComb::PieceComb(uint64_t width, uint64_t height, uint64_t perPixel,
                                 bool spread)
    : width_(std::max<uint64_t>(width, 1)),
      height_(std::max<uint64_t>(height, 1)),
      perPixel_(std::max<uint64_t>(perPixel, 1)),
      spread_(spread),
      rowSpacing_(height_) {
  // Teeth in every 64 rows, or every 128, ... on a target of more than kLeastTeeth / 2 times
  // 64 rows, so that a piece of two teeth across is no more than kLeastTeeth: a tall, narrow
  // picture's pieces held a square of 8 x 8 in each 64 rows, each piece many times its reads.
  if (!spread) return;
  const uint64_t cells = (height_ + kCombRows - 1) / kCombRows;
  const uint64_t down = kLeastTeeth / 2;
  rowSpacing_ = std::min(height_, kCombRows * ((cells + down - 1) / down));
}

uint64_t DeviceWork::PieceComb::columnSpacing(uint64_t reads) const {
  if (!spread_ || rows_ == 0) return width_;
  const uint64_t rowTeeth = (height_ + rowSpacing_ - 1) / rowSpacing_;
  if (reads / perPixel_ / rowTeeth / rows_ >= width_) return width_;
  // A tooth in each 64 columns, or in each few when that would make more than kMostTeeth,
  // or more than the piece's reads allow teeth of one square of 8 x 8 but for kLeastTeeth
  // and two across: the piece touches the squares of the target alike, however few its
  // reads.
  const uint64_t cells = (width_ + kCombRows - 1) / kCombRows;
  const uint64_t allowed = reads / perPixel_ / rowTeeth / (rows_ * kPieceSquare);
  const uint64_t least = std::max<uint64_t>(kLeastTeeth / rowTeeth, 2);
  const uint64_t across =
      std::clamp<uint64_t>(std::max(allowed, least), 1,
                           std::min(cells, std::max<uint64_t>(kMostTeeth / rowTeeth, 1)));
  return std::min(width_, kCombRows * ((cells + across - 1) / across));
}

bool DeviceWork::PieceComb::next(uint64_t reads) {
  reads = std::max<uint64_t>(reads, 1);
  if (started_) left_ += columns_;
  if (!started_ || left_ >= columnSpacing_) {
    if (started_) top_ += rows_;
    started_ = true;
    if (top_ >= rowSpacing_) return false;
    const uint64_t rowTeeth = (height_ + rowSpacing_ - 1) / rowSpacing_;
    rows_ = pieceTile(width_, rowSpacing_ - top_, perPixel_,
                      std::max<uint64_t>(reads / rowTeeth, 1)).height;
    columnSpacing_ = columnSpacing(reads);
    left_ = 0;
  }
  const uint64_t teeth = ((height_ - top_ + rowSpacing_ - 1) / rowSpacing_) *
                         ((width_ - left_ + columnSpacing_ - 1) / columnSpacing_);
  // The tooth's columns the nearest multiple of 8 to its share of the reads, not the one
  // below: pieces a third under their reads were sized again from what they cost, and stayed
  // small.
  const uint64_t halfColumn = rows_ * kPieceSquare / 2 * perPixel_;
  columns_ = std::min(columnSpacing_ - left_,
                      pieceTile(columnSpacing_, rows_, perPixel_,
                                std::max<uint64_t>(reads / teeth, 1) + halfColumn).width);
  return true;
}

uint64_t DeviceWork::PieceComb::pixels() const {
  uint64_t sum = 0;
  teeth([&](const Rect& tooth) { sum += tooth.width * tooth.height; });
  return sum;
}

DeviceWork::Placement::Placement(const XMath::Matrix& matrix)
    : matrix_(matrix), saved_(std::exchange(threadPlacement, this)) {}

DeviceWork::Placement::~Placement() { threadPlacement = saved_; }

DeviceWork::QuadMeasure::QuadMeasure() : placement_(threadPlacement) {
  if (const GlContext* context = GlDevice::currentIfAny()) {
    width_ = context->targetWidth();
    height_ = context->targetHeight();
  }
}

uint64_t DeviceWork::QuadMeasure::operator()(const float* const (&corners)[4]) const {
  const uint64_t whole = width_ * height_;
  if (!placement_) return whole;
  const auto& m = placement_->matrix_.m;
  constexpr float kFar = std::numeric_limits<float>::infinity();
  float left = kFar, right = -kFar, top = kFar, bottom = -kFar;
  for (const float* corner : corners) {
    const float x = corner[0], y = corner[1], z = corner[2];
    const float w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
    // Behind the eye (or not a number): the clipped quad may cover anything.
    if (!(w > 0.0f)) return whole;
    const float nx = (x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]) / w;
    const float ny = (x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]) / w;
    if (!std::isfinite(nx) || !std::isfinite(ny)) return whole;
    left = std::min(left, nx);
    right = std::max(right, nx);
    top = std::min(top, ny);
    bottom = std::max(bottom, ny);
  }
  left = std::max(left, -1.0f);
  right = std::min(right, 1.0f);
  top = std::max(top, -1.0f);
  bottom = std::min(bottom, 1.0f);
  if (right < left || bottom < top) return 0;
  // Whole pixels, and one more on each axis for those the box's edges cut.
  const auto across = [](float from, float to, uint64_t size) {
    return static_cast<uint64_t>(std::ceil((to - from) * 0.5f * static_cast<float>(size))) + 1;
  };
  return std::min(whole, across(left, right, width_) * across(top, bottom, height_));
}

DeviceWork::Ticket::Ticket(Ticket&& other) noexcept
    : sync_(std::exchange(other.sync_, nullptr)), deviceId_(other.deviceId_) {}

DeviceWork::Ticket& DeviceWork::Ticket::operator=(Ticket&& other) noexcept {
  if (this != &other) {
    reset();
    sync_ = std::exchange(other.sync_, nullptr);
    deviceId_ = other.deviceId_;
  }
  return *this;
}

DeviceWork::Ticket::~Ticket() { reset(); }

void DeviceWork::Ticket::reset() noexcept {
  if (!sync_) return;
  if (GlDevice::bindLive(deviceId_)) glDeleteSync(static_cast<GLsync>(sync_));
  sync_ = nullptr;
}

DeviceWork::Ticket DeviceWork::handOver() {
  Ticket ticket;
  GlDevice* device = GlDevice::live();
  if (!device) return ticket;
  device->current();
  GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (!sync) throw Gl::makeGlException("glFenceSync", "Media::DeviceWork::handOver", glGetError());
  glFlush();
  ticket.sync_ = sync;
  ticket.deviceId_ = device->id();
  return ticket;
}

bool DeviceWork::wait(Ticket& ticket, bool (*stop)()) {
  if (!ticket.sync_) return true;
  // The device went, and its work with it.
  if (!GlDevice::bindLive(ticket.deviceId_)) {
    ticket.sync_ = nullptr;
    return true;
  }
  const auto sync = static_cast<GLsync>(ticket.sync_);
  for (;;) {
    const GLenum result = glClientWaitSync(sync, 0, kWaitSliceNanoseconds);
    // A failed wait (a lost device) has nothing more to wait for.
    if (result != GL_TIMEOUT_EXPIRED) break;
    if (stop && stop()) return false;
  }
  ticket.reset();
  return true;
}

namespace {

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

DeviceWork::LoosePieces::LoosePieces(bool (*stop)())
    : stop_(stop),
      reads_(loosePieceReads()),
      firstReads_(reads_),
      sized_(threadLoosePieceReads == 0),
      lastDone_(secondsNow()) {}

bool DeviceWork::LoosePieces::handOver(uint64_t reads) {
  const double queued = secondsNow();
  Handed& piece = handed_[(oldest_ + count_) % kPiecesAhead];
  piece.ticket = DeviceWork::handOver();
  piece.reads = reads;
  piece.queued = queued;
  if (++count_ < kPiecesAhead) return true;
  Handed& done = handed_[oldest_];
  if (!wait(done.ticket, stop_)) return false;
  oldest_ = (oldest_ + 1) % kPiecesAhead;
  --count_;
  // The device began the piece once the one before it was done, or once it was handed over
  // if the device was idle then; what it did meanwhile is its pace.
  const double now = secondsNow();
  const double took = now - std::max(done.queued, lastDone_);
  lastDone_ = now;
  if (!sized_ || !(took > 0.0)) return true;
  const double pace = static_cast<double>(done.reads) / took;
  const double wanted = std::clamp(pace * kPieceSeconds, static_cast<double>(firstReads_),
                                   4.0 * static_cast<double>(reads_));
  reads_ = wanted >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(wanted);
  return true;
}

}  // namespace Media
