/*
 * Turns away movie frames with too many JPEG scans; the caller keeps the flag, so a stream of such
 * frames adds one log line.
 */
#include "media/image/jpeg_scans.h"

#include <string>

#include "system/log.h"

namespace Media {

bool refuseJpegFrameScans(std::span<const uint8_t> bytes, bool& logged, std::string_view place) {
  if (!hasTooManyJpegScans(bytes)) return false;
  if (!logged) {
    logged = true;
    System::Log::write(System::Log::WARN, place,
                       "a frame of more than " + std::to_string(kMaxJpegScans) +
                           " JPEG scans is not decoded");
  }
  return true;
}

}  // namespace Media
