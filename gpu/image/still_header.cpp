#include "gpu/image/still_header.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace Media {
namespace {

bool startsWith(std::span<const uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
  return bytes.size() >= at + magic.size() &&
         std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

class HeaderBytes {
 public:
  explicit HeaderBytes(std::span<const uint8_t> bytes, bool bigEndian = false)
      : bytes_(bytes), bigEndian_(bigEndian) {}
  bool has(std::size_t at, std::size_t count) const {
    return at <= bytes_.size() && count <= bytes_.size() - at;
  }
  uint32_t byte(std::size_t at) const { return has(at, 1) ? bytes_[at] : 0; }
  uint32_t u16(std::size_t at) const {
    return bigEndian_ ? byte(at) << 8 | byte(at + 1) : byte(at) | byte(at + 1) << 8;
  }
  uint32_t big32(std::size_t at) const {
    return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
  }
  uint32_t u24(std::size_t at) const { return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16; }
  uint32_t u32(std::size_t at) const {
    return bigEndian_ ? u16(at) << 16 | u16(at + 2) : u16(at) | u16(at + 2) << 16;
  }

 private:
  std::span<const uint8_t> bytes_;
  bool bigEndian_;
};

void sizeOfPng(const HeaderBytes& in, StillHeader& header) {
  // The IHDR chunk comes first, after the signature.
  if (!in.has(12, 12) || in.byte(12) != 'I' || in.byte(13) != 'H' || in.byte(14) != 'D' ||
      in.byte(15) != 'R')
    return;
  header.width = in.big32(16);
  header.height = in.big32(20);
}

struct HeaderHandleDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};

void sizeOfJpeg(std::span<const uint8_t> bytes, StillHeader& header) {
  const std::unique_ptr<void, HeaderHandleDeleter> handle(tjInitDecompress());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (!handle || tjDecompressHeader3(handle.get(), bytes.data(),
                                     static_cast<unsigned long>(bytes.size()), &width, &height,
                                     &subsampling, &colorspace) != 0)
    return;
  if (width <= 0 || height <= 0) return;
  header.width = static_cast<uint32_t>(width);
  header.height = static_cast<uint32_t>(height);
}

void sizeOfBmp(const HeaderBytes& in, StillHeader& header) {
  if (!in.has(14, 4)) return;
  if (in.u32(14) == 12) {  // the old core header: 16-bit sides
    if (!in.has(18, 4)) return;
    header.width = in.u16(18);
    header.height = in.u16(20);
    return;
  }
  if (!in.has(18, 8)) return;
  // A negative height is a picture stored top row first.
  const auto width = static_cast<int32_t>(in.u32(18));
  const auto height = static_cast<int32_t>(in.u32(22));
  header.width = static_cast<uint32_t>(std::abs(static_cast<int64_t>(width)));
  header.height = static_cast<uint32_t>(std::abs(static_cast<int64_t>(height)));
}

void sizeOfGif(const HeaderBytes& in, StillHeader& header) {
  if (!in.has(6, 4)) return;
  header.width = in.u16(6);
  header.height = in.u16(8);
}

// The sides of a VP8L frame from its payload: each less one in 14 bits after the signature.
bool losslessFrameSize(const HeaderBytes& in, std::size_t at, uint32_t& width, uint32_t& height) {
  if (!in.has(at, 5) || in.byte(at) != 0x2f) return false;
  const uint32_t bits = in.u32(at + 1);
  width = (bits & 0x3fff) + 1;
  height = ((bits >> 14) & 0x3fff) + 1;
  return true;
}

// The sides of a VP8 key frame from its payload: 14 bits each after the start code.
bool lossyFrameSize(const HeaderBytes& in, std::size_t at, uint32_t& width, uint32_t& height) {
  if (!in.has(at, 10) || in.byte(at + 3) != 0x9d || in.byte(at + 4) != 0x01 ||
      in.byte(at + 5) != 0x2a)
    return false;
  width = in.u16(at + 6) & 0x3fff;
  height = in.u16(at + 8) & 0x3fff;
  return true;
}

bool isChunk(const HeaderBytes& in, std::size_t at, const char* name) {
  for (std::size_t i = 0; i < 4; ++i)
    if (in.byte(at + i) != static_cast<uint8_t>(name[i])) return false;
  return true;
}

void sizeOfWebP(const HeaderBytes& in, StillHeader& header) {
  if (!in.has(12, 8)) return;
  if (isChunk(in, 12, "VP8L")) {
    losslessFrameSize(in, 20, header.width, header.height);
    return;
  }
  if (isChunk(in, 12, "VP8 ")) {
    lossyFrameSize(in, 20, header.width, header.height);
    return;
  }
  if (!isChunk(in, 12, "VP8X") || !in.has(24, 6)) return;
  // The canvas, each side less one in 24 bits: what the file says of itself. The decoder
  // makes the size of the frame it decodes, which the chunks after it give: the larger of
  // each side counts, and a file whose frame lies beyond the bytes read has no known size.
  uint32_t width = in.u24(24) + 1;
  uint32_t height = in.u24(27) + 1;
  bool framed = false;
  for (std::size_t at = 12; in.has(at, 8);) {
    const std::size_t size = in.u32(at + 4);
    uint32_t w = 0, h = 0;
    bool sized = false;
    if (isChunk(in, at, "VP8L")) {
      sized = losslessFrameSize(in, at + 8, w, h);
    } else if (isChunk(in, at, "VP8 ")) {
      sized = lossyFrameSize(in, at + 8, w, h);
    } else if (isChunk(in, at, "ANMF") && in.has(at + 8, 12)) {
      // A frame of an animation: its own sides, each less one, after its offsets.
      w = in.u24(at + 14) + 1;
      h = in.u24(at + 17) + 1;
      sized = true;
    }
    if (sized) {
      framed = true;
      width = std::max(width, w);
      height = std::max(height, h);
    }
    // Frames inside an animation frame are read as chunks of their own.
    const std::size_t next = isChunk(in, at, "ANMF") ? at + 8 + 16 : at + 8 + size + (size & 1);
    if (next <= at) break;
    at = next;
  }
  if (!framed) return;
  header.width = width;
  header.height = height;
}

// The directories of a TIFF file looked at for its size, at most: more than a file of a few
// pictures holds.
constexpr std::size_t kMaxTiffDirectories = 64;

// The largest sides among the directories a TIFF reaches: the chain from the first and the
// sub-directories each names (tag 330). The decoder takes the first directory's picture, or
// the one of its sub-directory when the first holds a reduced copy: the larger counts. A
// directory beyond the bytes read (or more directories than are looked at) leaves the size
// unknown.
void sizeOfTiff(std::span<const uint8_t> bytes, StillHeader& header) {
  const HeaderBytes in(bytes, bytes.size() > 0 && bytes[0] == 'M');
  std::vector<std::size_t> pending{in.u32(4)};
  std::vector<std::size_t> seen;
  uint32_t width = 0, height = 0;
  while (!pending.empty()) {
    const std::size_t directory = pending.back();
    pending.pop_back();
    if (std::find(seen.begin(), seen.end(), directory) != seen.end()) continue;
    if (seen.size() == kMaxTiffDirectories || !in.has(directory, 2)) return;
    seen.push_back(directory);
    const uint32_t entries = in.u16(directory);
    uint32_t sides[2] = {0, 0};
    for (uint32_t i = 0; i < entries; ++i) {
      const std::size_t entry = directory + 2 + std::size_t{12} * i;
      if (!in.has(entry, 12)) return;
      const uint32_t tag = in.u16(entry);
      const uint32_t type = in.u16(entry + 2);
      if (tag == 256 || tag == 257) {
        // A side is a SHORT (3) or a LONG (4), held in the entry itself.
        sides[tag - 256] = type == 3 ? in.u16(entry + 8) : type == 4 ? in.u32(entry + 8) : 0;
      } else if (tag == 330 && (type == 4 || type == 13)) {
        // The offsets of the sub-directories: in the entry for one, else where it points.
        const uint32_t count = in.u32(entry + 4);
        if (count > kMaxTiffDirectories) return;
        const std::size_t list = count == 1 ? entry + 8 : in.u32(entry + 8);
        if (!in.has(list, std::size_t{4} * count)) return;
        for (uint32_t k = 0; k < count; ++k) pending.push_back(in.u32(list + 4 * k));
      }
    }
    width = std::max(width, sides[0]);
    height = std::max(height, sides[1]);
    const std::size_t link = directory + 2 + std::size_t{12} * entries;
    if (!in.has(link, 4)) return;
    if (const uint32_t next = in.u32(link); next != 0) pending.push_back(next);
  }
  header.width = width;
  header.height = height;
}

}  // namespace

StillFormat detectStillFormat(std::span<const uint8_t> bytes) {
  using namespace std::string_view_literals;
  if (startsWith(bytes, "\x89PNG\r\n\x1a\n"sv)) return StillFormat::Png;
  if (startsWith(bytes, "\xff\xd8\xff"sv)) return StillFormat::Jpeg;
  if (startsWith(bytes, "BM"sv)) return StillFormat::Bmp;
  if (startsWith(bytes, "GIF87a"sv) || startsWith(bytes, "GIF89a"sv)) return StillFormat::Gif;
  if (startsWith(bytes, "II*\0"sv) || startsWith(bytes, "MM\0*"sv)) return StillFormat::Tiff;
  if (startsWith(bytes, "RIFF"sv) && startsWith(bytes, "WEBP"sv, 8)) return StillFormat::WebP;
  return StillFormat::Unknown;
}

StillHeader readStillHeader(std::span<const uint8_t> bytes) {
  StillHeader header;
  header.format = detectStillFormat(bytes);
  const HeaderBytes in(bytes);
  switch (header.format) {
    case StillFormat::Png:
      sizeOfPng(in, header);
      break;
    case StillFormat::Jpeg:
      sizeOfJpeg(bytes, header);
      break;
    case StillFormat::Bmp:
      sizeOfBmp(in, header);
      break;
    case StillFormat::Gif:
      sizeOfGif(in, header);
      break;
    case StillFormat::WebP:
      sizeOfWebP(in, header);
      break;
    case StillFormat::Tiff:
      sizeOfTiff(bytes, header);
      break;
    case StillFormat::Unknown:
      break;
  }
  if (!header.sized()) header.width = header.height = 0;
  return header;
}

}  // namespace Media
