#pragma once
// Motion JPEG frames of too many scans, refused before a movie's decoder reads them (the
// count itself: gpu/image/jpeg_scans.h).
#include <cstdint>
#include <span>
#include <string_view>

#include "gpu/image/jpeg_scans.h"

namespace Media {

// Whether a movie frame of `bytes` is refused for too many scans; the first refusal of a
// stream (`logged` false) is logged for `place`, the later ones are not.
bool refuseJpegFrameScans(std::span<const uint8_t> bytes, bool& logged, std::string_view place);

}  // namespace Media
