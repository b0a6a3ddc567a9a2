#pragma once
// The scans of a JPEG, counted from its markers alone. A progressive file may hold any
// number of scans, and each one is a pass over the whole picture: a decoder without a limit
// of its own spends minutes on a small file of many thousand scans. Every JPEG given to such a
// decoder (CMYK stills, Motion JPEG frames, a picture embedded in an SVG figure) is counted
// first, in time linear in its bytes.
#include <cstddef>
#include <cstdint>
#include <span>

namespace Media {

// The most scans a JPEG may hold, as for TurboJPEG's own decodes (TJFLAG_LIMITSCANS).
inline constexpr int kMaxJpegScans = 500;

// The start-of-scan markers in `bytes`, counting stops at `limit` + 1. Every segment after
// a marker is skipped by its length, the entropy-coded data after a scan's header up to the
// next marker (stuffed 0xFF 0x00 bytes and restart markers belong to the data). Bytes that
// are no JPEG count no scans.
int countJpegScans(std::span<const uint8_t> bytes, int limit = kMaxJpegScans);

// Whether `bytes` hold more than kMaxJpegScans scans.
inline bool hasTooManyJpegScans(std::span<const uint8_t> bytes) {
  return countJpegScans(bytes) > kMaxJpegScans;
}

}  // namespace Media
