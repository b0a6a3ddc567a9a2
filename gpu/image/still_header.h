#pragma once
// The container and picture size a still image's leading bytes give, read from its header
// alone: what a decoder would make of the bytes is known before any of it is decoded, so that
// a caller with less room than the picture takes can refuse it at no cost. The size is the one
// each decoder takes for its picture (PNG's IHDR, JPEG's frame header, BMP's info header,
// GIF's logical screen), or the largest the bytes name where a decoder may take another than
// the first word says (WebP's canvas and its frames, the directories and sub-directories of a
// TIFF).
#include <cstdint>
#include <span>

namespace Media {

enum class StillFormat { Unknown, Png, Jpeg, Bmp, Gif, Tiff, WebP };

// The container the bytes begin with.
StillFormat detectStillFormat(std::span<const uint8_t> bytes);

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

}  // namespace Media
