#include "gpu/pair_conversion.h"

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "system/band_helpers.h"

namespace Media {
namespace {

// An unsigned normalised byte as the software rasteriser reads it: the byte times 1 / 255
// (which for some bytes is a step off the quotient byte / 255).
std::array<float, 256> makeUnormTable() {
  std::array<float, 256> table{};
  for (int i = 0; i < 256; ++i)
    table[static_cast<std::size_t>(i)] = static_cast<float>(i) * (1.0f / 255.0f);
  return table;
}
const std::array<float, 256> kUnorm = makeUnormTable();

// The half below a float's magnitude (rounded toward zero), as the software rasteriser stores
// halves; magnitudes past the largest half become the largest half, NaN stays NaN.
uint16_t toHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
  const uint32_t magnitude = bits & 0x7fffffffu;
  if (magnitude > 0x7f800000u) return static_cast<uint16_t>(sign | 0x7e00u);
  if (magnitude >= 0x47800000u) return static_cast<uint16_t>(sign | 0x7bffu);
  if (magnitude < 0x33800000u) return sign;  // under the smallest half
  if (magnitude < 0x38800000u) {
    // A subnormal half: whole units of 2^-24.
    const uint32_t mantissa = (magnitude & 0x7fffffu) | 0x800000u;
    const uint32_t shift = 126u - (magnitude >> 23);
    return static_cast<uint16_t>(sign | (mantissa >> shift));
  }
  return static_cast<uint16_t>(sign | ((((magnitude >> 23) - 112u) << 10) | ((magnitude & 0x7fffffu) >> 13)));
}

// The shader's matrix product, row . (u, y, v, 1), a pixel at a time, summed left to right
// as the rasteriser sums it.
void convertRowsPlain(const PairRegion& region, const ConversionConstants& c, uint16_t* out,
                      std::size_t outPitch, uint32_t firstRow, uint32_t endRow) {
  const float* m = c.transform;
  for (uint32_t row = firstRow; row < endRow; ++row) {
    const uint8_t* line = region.pairs + (region.y + row) * region.pitch;
    uint16_t* target = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(out) + row * outPitch);
    for (uint32_t i = 0; i < region.width; ++i) {
      const uint32_t x = region.x + i;
      const uint8_t* pair = line + (x >> 1) * 4;
      const float u = kUnorm[pair[1]] + c.offset[0];
      const float y = kUnorm[pair[(x & 1) != 0 ? 2 : 0]] + c.offset[1];
      const float v = kUnorm[pair[3]] + c.offset[2];
      for (int channel = 0; channel < 4; ++channel) {
        const float* r = m + channel * 4;
        const float value = r[0] * u + r[1] * y + r[2] * v + r[3];
        target[i * 4 + static_cast<uint32_t>(channel)] = toHalf(value);
      }
    }
  }
}

// Eight of the sixteen bytes, in `order`, read as the table reads them.
__attribute__((target("avx2"))) inline __m256 unormBytes(__m128i bytes, __m128i order,
                                                         __m256 reciprocal) {
  const __m256i wide = _mm256_cvtepu8_epi32(_mm_shuffle_epi8(bytes, order));
  return _mm256_mul_ps(_mm256_cvtepi32_ps(wide), reciprocal);
}

// Eight pixels (four pairs) at a time. Used when the region starts on a pair and the
// processor has AVX2 and F16C; the sums are those of the plain version.
__attribute__((target("avx2,f16c"))) void convertRowsVector(const PairRegion& region,
                                                                 const ConversionConstants& c,
                                                                 uint16_t* out,
                                                                 std::size_t outPitch,
                                                                 uint32_t firstRow,
                                                                 uint32_t endRow) {
  const float* m = c.transform;
  __m256 row[4][4];
  for (int channel = 0; channel < 4; ++channel)
    for (int k = 0; k < 4; ++k) row[channel][k] = _mm256_set1_ps(m[channel * 4 + k]);
  const __m256 reciprocal = _mm256_set1_ps(1.0f / 255.0f);
  const __m256 offsetU = _mm256_set1_ps(c.offset[0]);
  const __m256 offsetY = _mm256_set1_ps(c.offset[1]);
  const __m256 offsetV = _mm256_set1_ps(c.offset[2]);
  // Bytes of four pairs (Y0 U Y1 V ...) spread to eight pixels' luma, U and V.
  const __m128i lumaOrder = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i uOrder = _mm_setr_epi8(1, 1, 5, 5, 9, 9, 13, 13, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i vOrder = _mm_setr_epi8(3, 3, 7, 7, 11, 11, 15, 15, -1, -1, -1, -1, -1, -1, -1, -1);
  const uint32_t blocks = region.width / 8;
  for (uint32_t r = firstRow; r < endRow; ++r) {
    const uint8_t* line = region.pairs + (region.y + r) * region.pitch + (region.x >> 1) * 4;
    uint16_t* target = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(out) + r * outPitch);
    for (uint32_t b = 0; b < blocks; ++b) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + b * 16));
      const __m256 u = _mm256_add_ps(unormBytes(bytes, uOrder, reciprocal), offsetU);
      const __m256 y = _mm256_add_ps(unormBytes(bytes, lumaOrder, reciprocal), offsetY);
      const __m256 v = _mm256_add_ps(unormBytes(bytes, vOrder, reciprocal), offsetV);
      __m128i halves[4];
      for (int channel = 0; channel < 4; ++channel) {
        // Products and sums one by one, left to right, as the plain version: a fused
        // multiply-add rounds differently from the rasteriser here and there.
        const __m256 value = _mm256_add_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(row[channel][0], u),
                                        _mm256_mul_ps(row[channel][1], y)),
                          _mm256_mul_ps(row[channel][2], v)),
            row[channel][3]);
        halves[channel] = _mm256_cvtps_ph(value, _MM_FROUND_TO_ZERO);
      }
      const __m128i rgLow = _mm_unpacklo_epi16(halves[0], halves[1]);
      const __m128i rgHigh = _mm_unpackhi_epi16(halves[0], halves[1]);
      const __m128i baLow = _mm_unpacklo_epi16(halves[2], halves[3]);
      const __m128i baHigh = _mm_unpackhi_epi16(halves[2], halves[3]);
      __m128i* to = reinterpret_cast<__m128i*>(target + b * 32);
      _mm_storeu_si128(to, _mm_unpacklo_epi32(rgLow, baLow));
      _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(rgLow, baLow));
      _mm_storeu_si128(to + 2, _mm_unpacklo_epi32(rgHigh, baHigh));
      _mm_storeu_si128(to + 3, _mm_unpackhi_epi32(rgHigh, baHigh));
    }
  }
  // The pixels after the last whole block.
  if (blocks * 8 < region.width) {
    PairRegion rest = region;
    rest.x = region.x + blocks * 8;
    rest.width = region.width - blocks * 8;
    convertRowsPlain(rest, c, out + blocks * 32, outPitch, firstRow, endRow);
  }
}

bool vectorUnits() {
  // F16C is read from the processor itself: not every compiler's feature test names it.
  static const bool present = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __builtin_cpu_supports("avx2") && __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 &&
           (ecx & bit_F16C) != 0;
  }();
  return present;
}

void convertRows(const PairRegion& region, const ConversionConstants& c, uint16_t* out,
                 std::size_t outPitch, uint32_t firstRow, uint32_t endRow) {
  if (vectorUnits() && region.x % 2 == 0)
    convertRowsVector(region, c, out, outPitch, firstRow, endRow);
  else
    convertRowsPlain(region, c, out, outPitch, firstRow, endRow);
}

// ---- half-float pixels out to pairs ----

float fromHalf(uint16_t half) {
  const uint32_t exponent = (half >> 10) & 0x1fu;
  const uint32_t mantissa = half & 0x3ffu;
  float value;
  if (exponent == 0) {
    value = std::ldexp(static_cast<float>(mantissa), -24);  // zero or subnormal, exact
  } else {
    const uint32_t bits = exponent == 0x1fu ? (0x7f800000u | (mantissa << 13))
                                            : (((exponent + 112u) << 23) | (mantissa << 13));
    std::memcpy(&value, &bits, sizeof value);
  }
  return (half & 0x8000u) != 0 ? -value : value;
}

// Clamped to [0, 1]; NaN becomes 0.
float saturate(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

// A value as the software rasteriser stores it in an unsigned normalised byte: clamped to
// [0, 1] and scaled to 255, rounded to the nearest, ties to even.
uint8_t toUnormByte(float value) {
  return static_cast<uint8_t>(std::nearbyint(saturate(value) * 255.0f));
}

// One row of the output transform applied to a saturated pixel. The rasteriser sums this
// product right to left (the input's left to right): near half-way between two bytes the
// order decides the byte.
float transformed(const float* row, const float pixel[4], float offset) {
  const float sum =
      row[0] * pixel[0] + (row[1] * pixel[1] + (row[2] * pixel[2] + row[3] * pixel[3]));
  return sum + offset;
}

struct HalfRows {
  const uint16_t* pixels;
  std::size_t pitch;
  uint32_t width;
};

void packRowsPlain(const HalfRows& in, const ConversionConstants& c, uint8_t* out,
                   std::size_t outPitch, uint32_t firstPair, uint32_t firstRow, uint32_t endRow) {
  const float* m = c.transform;
  const uint32_t pairs = (in.width + 1) / 2;
  for (uint32_t row = firstRow; row < endRow; ++row) {
    const auto* line = reinterpret_cast<const uint16_t*>(
        reinterpret_cast<const uint8_t*>(in.pixels) + row * in.pitch);
    uint8_t* target = out + row * outPitch;
    for (uint32_t pair = firstPair; pair < pairs; ++pair) {
      const uint32_t first = pair * 2;
      const uint32_t second = std::min(first + 1, in.width - 1);
      float a[4], b[4];
      for (int k = 0; k < 4; ++k) {
        a[k] = saturate(fromHalf(line[first * 4 + static_cast<uint32_t>(k)]));
        b[k] = saturate(fromHalf(line[second * 4 + static_cast<uint32_t>(k)]));
      }
      uint8_t* bytes = target + pair * 4;
      bytes[0] = toUnormByte(transformed(m, a, c.offset[0]));
      bytes[1] = toUnormByte(transformed(m + 4, a, c.offset[1]));
      bytes[2] = toUnormByte(transformed(m, b, c.offset[0]));
      bytes[3] = toUnormByte(transformed(m + 8, a, c.offset[2]));
    }
  }
}

// Eight half-float pixels (r, g, b, a each) from `from`, gathered into eight of each channel
// and clamped to [0, 1]: max(x, 0) first, so that a NaN becomes 0 as in the plain version.
__attribute__((target("avx2,f16c"), always_inline)) inline void loadSaturated(
    const uint16_t* line, __m256 pixel[4]) {
  const auto* from = reinterpret_cast<const __m128i*>(line);
  const __m128i p01 = _mm_loadu_si128(from), p23 = _mm_loadu_si128(from + 1);
  const __m128i p45 = _mm_loadu_si128(from + 2), p67 = _mm_loadu_si128(from + 3);
  const __m128i t0 = _mm_unpacklo_epi16(p01, p23);
  const __m128i t1 = _mm_unpackhi_epi16(p01, p23);
  const __m128i t2 = _mm_unpacklo_epi16(p45, p67);
  const __m128i t3 = _mm_unpackhi_epi16(p45, p67);
  const __m128i rg0 = _mm_unpacklo_epi16(t0, t1);  // r0-r3, g0-g3
  const __m128i ba0 = _mm_unpackhi_epi16(t0, t1);  // b0-b3, a0-a3
  const __m128i rg1 = _mm_unpacklo_epi16(t2, t3);  // r4-r7, g4-g7
  const __m128i ba1 = _mm_unpackhi_epi16(t2, t3);  // b4-b7, a4-a7
  pixel[0] = _mm256_cvtph_ps(_mm_unpacklo_epi64(rg0, rg1));
  pixel[1] = _mm256_cvtph_ps(_mm_unpackhi_epi64(rg0, rg1));
  pixel[2] = _mm256_cvtph_ps(_mm_unpacklo_epi64(ba0, ba1));
  pixel[3] = _mm256_cvtph_ps(_mm_unpackhi_epi64(ba0, ba1));
  const __m256 zero = _mm256_setzero_ps();
  const __m256 one = _mm256_set1_ps(1.0f);
  for (int k = 0; k < 4; ++k) pixel[k] = _mm256_min_ps(_mm256_max_ps(pixel[k], zero), one);
}

// The rows of the output transform, the offsets and the scale, held in registers.
struct PackConstants {
  __m256 row[3][4];
  __m256 offset[3];
};

// One channel's bytes of eight pixels: the products summed one by one, right to left, with
// no fused multiply-adds, then offset, clamped and rounded to the nearest byte.
__attribute__((target("avx2"), always_inline)) inline __m256i channelBytes(
    const PackConstants& k, int channel, const __m256 pixel[4]) {
  const __m256 sum = _mm256_add_ps(
      _mm256_mul_ps(k.row[channel][0], pixel[0]),
      _mm256_add_ps(_mm256_mul_ps(k.row[channel][1], pixel[1]),
                    _mm256_add_ps(_mm256_mul_ps(k.row[channel][2], pixel[2]),
                                  _mm256_mul_ps(k.row[channel][3], pixel[3]))));
  const __m256 value = _mm256_min_ps(
      _mm256_max_ps(_mm256_add_ps(sum, k.offset[channel]), _mm256_setzero_ps()),
      _mm256_set1_ps(1.0f));
  return _mm256_cvtps_epi32(_mm256_mul_ps(value, _mm256_set1_ps(255.0f)));
}

// Lanes 0, 2, ..., 14 (or 1, 3, ..., 15) of the sixteen in `low` (0-7) and `high` (8-15),
// in order.
template <int kFirst>
__attribute__((target("avx2"), always_inline)) inline __m256 everyOtherLane(__m256 low,
                                                                            __m256 high) {
  const __m256 mixed = kFirst == 0 ? _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))
                                   : _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
  return _mm256_castpd_ps(
      _mm256_permute4x64_pd(_mm256_castps_pd(mixed), _MM_SHUFFLE(3, 1, 2, 0)));
}

// Sixteen pixels (eight pairs) at a time with AVX2 and F16C, then eight, each byte summed and
// rounded as in the plain version. A pair takes the chroma of its first pixel only, so the
// chroma is worked out for the even pixels alone: four sums per sixteen pixels instead of
// six.
__attribute__((target("avx2,f16c"))) void packRowsVector(const HalfRows& in,
                                                              const ConversionConstants& c,
                                                              uint8_t* out, std::size_t outPitch,
                                                              uint32_t firstRow, uint32_t endRow) {
  PackConstants k;
  for (int channel = 0; channel < 3; ++channel) {
    for (int i = 0; i < 4; ++i) k.row[channel][i] = _mm256_set1_ps(c.transform[channel * 4 + i]);
    k.offset[channel] = _mm256_set1_ps(c.offset[channel]);
  }
  // Keeps the low 32 bits of each 64-bit lane, in order.
  const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const uint32_t blocks = in.width / 8;
  for (uint32_t r = firstRow; r < endRow; ++r) {
    const auto* line = reinterpret_cast<const uint16_t*>(
        reinterpret_cast<const uint8_t*>(in.pixels) + r * in.pitch);
    uint8_t* target = out + r * outPitch;
    uint32_t b = 0;
    for (; b + 2 <= blocks; b += 2) {
      __m256 low[4], high[4], even[4];
      loadSaturated(line + b * 32, low);
      loadSaturated(line + b * 32 + 32, high);
      for (int i = 0; i < 4; ++i) even[i] = everyOtherLane<0>(low[i], high[i]);
      const __m256 lumaLow = _mm256_castsi256_ps(channelBytes(k, 0, low));
      const __m256 lumaHigh = _mm256_castsi256_ps(channelBytes(k, 0, high));
      const __m256i first = _mm256_castps_si256(everyOtherLane<0>(lumaLow, lumaHigh));
      const __m256i second = _mm256_castps_si256(everyOtherLane<1>(lumaLow, lumaHigh));
      // One pair in each 32-bit lane: Y0 | U << 8 | Y1 << 16 | V << 24.
      const __m256i packed = _mm256_or_si256(
          _mm256_or_si256(first, _mm256_slli_epi32(second, 16)),
          _mm256_or_si256(_mm256_slli_epi32(channelBytes(k, 1, even), 8),
                          _mm256_slli_epi32(channelBytes(k, 2, even), 24)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + b * 16), packed);
    }
    for (; b < blocks; ++b) {
      __m256 pixel[4];
      loadSaturated(line + b * 32, pixel);
      const __m256i luma = channelBytes(k, 0, pixel);
      // Each 64-bit lane holds a pair: Y0 | U0 << 8 | Y1 << 16 | V0 << 24 in its low half.
      const __m256i packed = _mm256_or_si256(
          _mm256_or_si256(luma, _mm256_srli_epi64(luma, 16)),
          _mm256_or_si256(_mm256_slli_epi32(channelBytes(k, 1, pixel), 8),
                          _mm256_slli_epi32(channelBytes(k, 2, pixel), 24)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + b * 16),
                       _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(packed, lowHalves)));
    }
  }
  if (blocks * 8 < in.width) packRowsPlain(in, c, out, outPitch, blocks * 4, firstRow, endRow);
}

void packRows(const HalfRows& in, const ConversionConstants& c, uint8_t* out,
              std::size_t outPitch, uint32_t firstRow, uint32_t endRow) {
  if (vectorUnits())
    packRowsVector(in, c, out, outPitch, firstRow, endRow);
  else
    packRowsPlain(in, c, out, outPitch, 0, firstRow, endRow);
}

// Runs `rows(first, end)` over `height` rows in bands of at least 16 rows, on up to `threads`
// threads, the calling one included (system/band_helpers.h).
template <class Rows>
void inBands(uint32_t height, unsigned threads, const Rows& rows) {
  const unsigned bands = std::clamp(threads, 1u, std::max(1u, height / 16));
  System::runBands(bands, bands, [&](uint32_t band) {
    rows(static_cast<uint32_t>(static_cast<uint64_t>(height) * band / bands),
         static_cast<uint32_t>(static_cast<uint64_t>(height) * (band + 1) / bands));
  });
}

}  // namespace

void convertPairsToHalf(const PairRegion& region, const ConversionConstants& conversion,
                        uint16_t* out, std::size_t outPitch, unsigned threads) {
  if (region.width == 0 || region.height == 0) return;
  inBands(region.height, threads, [&](uint32_t first, uint32_t end) {
    convertRows(region, conversion, out, outPitch, first, end);
  });
}

void convertHalfToPairs(const uint16_t* pixels, std::size_t pitch, uint32_t width,
                        uint32_t height, const ConversionConstants& conversion, uint8_t* out,
                        std::size_t outPitch, unsigned threads) {
  if (width == 0 || height == 0) return;
  const HalfRows in{pixels, pitch, width};
  inBands(height, threads, [&](uint32_t first, uint32_t end) {
    packRows(in, conversion, out, outPitch, first, end);
  });
}

}  // namespace Media
