#pragma once
// The size of the picture a still-image file holds, read from its header alone: what the
// decoders would make of the file is known before any of it is decoded, so that a caller
// with less room than the picture takes (a script's run) can refuse it at no cost. The size
// is the one each decoder takes for its picture (PNG's IHDR, JPEG's frame header, BMP's
// info header, GIF's logical screen), or the largest the file names where a decoder may take
// another than the file's first word says (WebP's canvas and its frames, the directories and
// sub-directories of a TIFF). A first look only: a decoder within a caller's room
// (Media::DecodeRoom) refuses a larger picture whatever the header said.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "media/image/still_image_decode.h"

namespace Media {

struct StillHeader {
  // Unknown: none of this program's still-image decoders takes the bytes.
  StillFormat format = StillFormat::Unknown;
  // 0 x 0 when the bytes read do not give the size.
  uint32_t width = 0;
  uint32_t height = 0;
  // Whether the bytes read were the whole file: when they were not, a size they do not give
  // may still come later in the file.
  bool whole = true;

  bool sized() const { return width > 0 && height > 0; }
};

// What the bytes, the beginning of a file, say of its picture.
StillHeader readStillHeader(std::span<const uint8_t> bytes);

// The bytes of a file read for its header: enough for the metadata a camera writes before
// a JPEG's frame header.
inline constexpr std::size_t kStillHeaderBytes = std::size_t{4} << 20;

// The same from the first kStillHeaderBytes of a file; a file that cannot be read gives
// an Unknown format.
StillHeader readStillHeader(const std::string& path);

}  // namespace Media
