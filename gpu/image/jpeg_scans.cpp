#include "gpu/image/jpeg_scans.h"

namespace Media {
namespace {

constexpr uint8_t kSos = 0xDA;

// Markers that stand alone, without a length after them.
bool isStandalone(uint8_t marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
}

// Inside entropy-coded data, 0xFF 0x00 is a stuffed 0xFF and restart markers are part of
// the data.
bool endsEntropyData(uint8_t marker) {
  return marker != 0x00 && marker != 0xFF && !(marker >= 0xD0 && marker <= 0xD7);
}

}  // namespace

int countJpegScans(std::span<const uint8_t> bytes, int limit) {
  const std::size_t size = bytes.size();
  if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 0;
  int scans = 0;
  std::size_t at = 2;
  while (at + 1 < size) {
    // The next marker: fill bytes (0xFF) before it are skipped, as is anything that is no
    // marker (stray bytes between segments, which decoders pass over too).
    if (bytes[at] != 0xFF) {
      ++at;
      continue;
    }
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xFF || marker == 0x00) {
      ++at;
      continue;
    }
    at += 2;
    if (isStandalone(marker)) continue;
    if (at + 2 > size) break;
    const std::size_t length = std::size_t{bytes[at]} << 8 | bytes[at + 1];
    if (length < 2) continue;
    at += length;
    if (marker != kSos) continue;
    if (++scans > limit) return scans;
    // The scan's coded data runs to the next marker that is not part of it.
    while (at + 1 < size && !(bytes[at] == 0xFF && endsEntropyData(bytes[at + 1]))) ++at;
  }
  return scans;
}

}  // namespace Media
