/*
 * Allocates frames and packets that are never null, and turns a failed FFmpeg call into an
 * exception; makeError only builds that exception, so its caller has to throw it.
 */
#include "media/ffmpeg/ffmpeg_handles.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <string>

namespace Media::Ffmpeg {

namespace {

// errno values come back from FFmpeg negated; its own codes are tags far outside that range.
constexpr int kLargestErrno = 4095;

}  // namespace

Frame makeFrame(std::string_view place) {
  Frame frame(library().av_frame_alloc());
  if (!frame) throw makeError("av_frame_alloc", place, AVERROR(ENOMEM));
  return frame;
}

Packet makePacket(std::string_view place) {
  Packet packet(library().av_packet_alloc());
  if (!packet) throw makeError("av_packet_alloc", place, AVERROR(ENOMEM));
  return packet;
}

System::Exception makeError(std::string_view call, std::string_view place, int error) {
  // ENOMEM arrives as -12 and goes on as errno 12; AVERROR_EOF lies far below -4095 and takes its
  // text from av_strerror.
  if (error < 0 && -error <= kLargestErrno) return System::makeErrnoException(call, place, -error);
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  library().av_strerror(error, text, sizeof text);
  const std::string message = std::string(call) + "() failed.";
  return System::makeFormattedException(place, message, "%s", text);
}

}  // namespace Media::Ffmpeg
