#include "gpu/pair_conversion.h"

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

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

}  // namespace

void convertPairsToHalf(const PairRegion& region, const ConversionConstants& conversion,
                        uint16_t* out, std::size_t outPitch, unsigned threads) {
  if (region.width == 0 || region.height == 0) return;
  const unsigned bands = std::clamp(threads, 1u, std::max(1u, region.height / 16));
  const auto bandStart = [&](unsigned band) {
    return static_cast<uint32_t>(static_cast<uint64_t>(region.height) * band / bands);
  };
  std::vector<std::thread> helpers;
  helpers.reserve(bands - 1);
  unsigned started = 0;
  try {
    for (unsigned band = 1; band < bands; ++band, ++started)
      helpers.emplace_back(convertRows, std::cref(region), std::cref(conversion), out, outPitch,
                           bandStart(band), bandStart(band + 1));
  } catch (...) {
    // No thread to be had: this thread converts what no helper took.
    convertRows(region, conversion, out, outPitch, bandStart(started + 1), region.height);
  }
  convertRows(region, conversion, out, outPitch, 0, bandStart(1));
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace Media
