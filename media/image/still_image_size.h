#pragma once
// The size of the picture a still-image file holds, read from the file's header alone (the
// header's bytes are read in gpu/image/still_header.h, below the media layer, where an SVG
// figure's embedded pictures are weighed too): a caller with less room than the picture takes
// (a script's run) can refuse it at no cost. A first look only: a decoder within a caller's
// room (Media::DecodeRoom) refuses a larger picture whatever the header said.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "gpu/image/still_header.h"
#include "media/image/still_image_decode.h"

namespace Media {

// The bytes of a file read for its header: enough for the metadata a camera writes before
// a JPEG's frame header.
inline constexpr std::size_t kStillHeaderBytes = std::size_t{4} << 20;

// The same from the first kStillHeaderBytes of a file; a file that cannot be read gives
// an Unknown format.
StillHeader readStillHeader(const std::string& path);

}  // namespace Media
