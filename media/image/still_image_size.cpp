#include "media/image/still_image_size.h"

#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "media/image/file_bytes.h"

namespace Media {
namespace {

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

void sizeOfWebP(const HeaderBytes& in, StillHeader& header) {
  if (!in.has(12, 4)) return;
  const auto chunk = [&](const char* name) {
    return in.byte(12) == static_cast<uint8_t>(name[0]) && in.byte(13) == static_cast<uint8_t>(name[1]) &&
           in.byte(14) == static_cast<uint8_t>(name[2]) && in.byte(15) == static_cast<uint8_t>(name[3]);
  };
  if (chunk("VP8X") && in.has(24, 6)) {  // the canvas, each side less one in 24 bits
    header.width = in.u24(24) + 1;
    header.height = in.u24(27) + 1;
  } else if (chunk("VP8L") && in.has(20, 5) && in.byte(20) == 0x2f) {
    // Each side less one in 14 bits, packed from the least significant bit on.
    const uint32_t bits = in.u32(21);
    header.width = (bits & 0x3fff) + 1;
    header.height = ((bits >> 14) & 0x3fff) + 1;
  } else if (chunk("VP8 ") && in.has(20, 10) && in.byte(23) == 0x9d && in.byte(24) == 0x01 &&
             in.byte(25) == 0x2a) {
    header.width = in.u16(26) & 0x3fff;
    header.height = in.u16(28) & 0x3fff;
  }
}

void sizeOfTiff(std::span<const uint8_t> bytes, StillHeader& header) {
  const HeaderBytes in(bytes, bytes.size() > 0 && bytes[0] == 'M');
  const std::size_t directory = in.u32(4);
  if (!in.has(directory, 2)) return;
  const uint32_t entries = in.u16(directory);
  for (uint32_t i = 0; i < entries; ++i) {
    const std::size_t entry = directory + 2 + std::size_t{12} * i;
    if (!in.has(entry, 12)) return;
    const uint32_t tag = in.u16(entry);
    if (tag != 256 && tag != 257) continue;
    // A side is a SHORT (3) or a LONG (4), held in the entry itself.
    const uint32_t type = in.u16(entry + 2);
    const uint32_t value = type == 3 ? in.u16(entry + 8) : type == 4 ? in.u32(entry + 8) : 0;
    (tag == 256 ? header.width : header.height) = value;
  }
  if (!header.sized()) header.width = header.height = 0;
}

}  // namespace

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

StillHeader readStillHeader(const std::string& path) {
  bool whole = false;
  const std::vector<uint8_t> bytes = readFileStart(path, kStillHeaderBytes, whole);
  StillHeader header = readStillHeader(bytes);
  header.whole = whole;
  return header;
}

}  // namespace Media
