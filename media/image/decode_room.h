#pragma once
// The room one caller has for the pictures decoded for it: a bound on their pixels, held on
// the thread that decodes for the caller while it does.
//
// A caller with a bound of its own (a script's run, whose memory is bounded) cannot trust a
// file's header to say how large its picture is: the decoders make whatever size the coded
// picture has. While a room is held, the still-image decoders and the movie reader refuse a
// picture larger than it before they allocate its pixels (FFmpeg's max_pixels, the size
// checks of libpng's and TurboJPEG's headers, the movie reader's stream size and frame
// sizes), and the room notes that it refused one, so that the caller can tell a picture too
// large for it from a file that does not decode. FFmpeg counts the padding at the end of a
// picture's rows with its pixels: a picture just within the room may be refused, never one
// larger let through.
#include <cstdint>
#include <limits>

namespace Media {

class DecodeRoom {
 public:
  // Holds a room of `pixels` on this thread (within any room held already) until destroyed.
  explicit DecodeRoom(uint64_t pixels);
  ~DecodeRoom();
  DecodeRoom(const DecodeRoom&) = delete;
  DecodeRoom& operator=(const DecodeRoom&) = delete;

  // Whether a picture was refused for this room while it was held.
  bool refused() const { return refused_; }

  // The pixels the room held on this thread allows; the largest number without one.
  static uint64_t pixels();
  // Whether a picture of `pixels` fits the room held on this thread; when it does not, the
  // room notes the refusal.
  static bool fits(uint64_t pixels);
  // The bytes the work of a decode may hold at once within the room held on this thread:
  // what a caller counts for a picture's decoded copy, kBytesPerPixel a pixel of the room
  // (the decoder's frames, those it refers to and the conversion's output together); the
  // largest number without one.
  static uint64_t bytes();
  // Notes a refusal for the room held on this thread (none held: nothing).
  static void noteRefused();
  // Whether the room held on this thread refused a picture so far.
  static bool refusedSoFar();

  static constexpr uint64_t kUnbounded = std::numeric_limits<uint64_t>::max();
  static constexpr uint64_t kBytesPerPixel = 4;

 private:
  uint64_t pixels_;
  bool refused_ = false;
  DecodeRoom* outer_;
};

}  // namespace Media
