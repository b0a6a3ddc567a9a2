#pragma once
// Still-image files whose first header says less than the picture they hold, made in memory
// for the tests of the decoders' room: a WebP whose canvas (VP8X) says 1 x 1 around a larger
// lossless frame, and TIFF files whose first directory is a small picture while a larger one
// lies in a sub-directory or the next directory. Pictures of one colour, so that the files
// stay small whatever their size.
#include <webp/encode.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "image_test_files.h"

namespace ImageTestFiles {

// A lossless WebP of width x height of one colour, with an extended header whose canvas
// says `canvasWidth` x `canvasHeight`; without a canvas, the simple file libwebp writes.
inline Bytes makeWebP(uint32_t width, uint32_t height, uint32_t canvasWidth = 0,
                      uint32_t canvasHeight = 0) {
  std::vector<uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 200;
    rgba[i + 1] = 40;
    rgba[i + 2] = 10;
    rgba[i + 3] = 255;
  }
  uint8_t* encoded = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width),
                                                  static_cast<int>(height),
                                                  static_cast<int>(width * 4), &encoded);
  if (size == 0) throw std::runtime_error("WebPEncodeLosslessRGBA");
  const Bytes simple(reinterpret_cast<const char*>(encoded), size);
  WebPFree(encoded);
  if (canvasWidth == 0) return simple;
  // RIFF, size, WEBP, then the VP8X chunk before the frame's own chunk.
  const Bytes frameChunk = simple.substr(12);
  Bytes out = "RIFF";
  appendLittle32(out, static_cast<uint32_t>(4 + 18 + frameChunk.size()));
  out += "WEBPVP8X";
  appendLittle32(out, 10);
  appendLittle32(out, 0);  // no alpha, animation or metadata
  const auto append24 = [&](uint32_t value) {
    for (int shift = 0; shift < 24; shift += 8) out.push_back(static_cast<char>(value >> shift));
  };
  append24(canvasWidth - 1);
  append24(canvasHeight - 1);
  return out + frameChunk;
}

// A little-endian TIFF of RGB pictures of one colour, each PackBits-coded in one strip. The
// first directory holds the first picture; each further picture lies in a sub-directory of
// the first (tag 330, the first then marked as a reduced copy) or in the next directory.
struct TiffPicture {
  uint32_t width;
  uint32_t height;
};
enum class TiffLink { SubDirectory, NextDirectory };

inline Bytes makeTiffOfPictures(const std::vector<TiffPicture>& pictures, TiffLink link) {
  // One row coded in PackBits: runs of up to 128 equal bytes.
  const auto packedRow = [](uint32_t width) {
    Bytes row;
    for (uint32_t left = width * 3; left > 0;) {
      // Runs of whole pixels (a multiple of 3 bytes) keep the colour's order.
      const uint32_t run = std::min<uint32_t>(left, 126);
      row.push_back(static_cast<char>(257 - run));
      row.push_back('\x60');
      left -= run;
    }
    return row;
  };
  constexpr uint16_t kEntries = 12;
  constexpr uint32_t kDirectoryBytes = 2 + kEntries * 12 + 4;
  Bytes out("II*\0", 4);
  appendLittle32(out, 8);
  // The directories first, then for each its bits per sample and its strip.
  std::vector<Bytes> strips;
  for (const TiffPicture& picture : pictures) {
    Bytes strip;
    const Bytes row = packedRow(picture.width);
    for (uint32_t y = 0; y < picture.height; ++y) strip += row;
    strips.push_back(std::move(strip));
  }
  const uint32_t dataAt = 8 + kDirectoryBytes * static_cast<uint32_t>(pictures.size());
  uint32_t at = dataAt;
  std::vector<uint32_t> bitsAt, stripAt;
  for (const Bytes& strip : strips) {
    bitsAt.push_back(at);
    stripAt.push_back(at + 6);
    at += 6 + static_cast<uint32_t>(strip.size());
    at += at & 1;
  }
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const uint32_t self = 8 + kDirectoryBytes * static_cast<uint32_t>(i);
    appendLittle16(out, kEntries);
    const auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
      appendTiffEntry(out, tag, type, count, value);
    };
    const bool parent = i == 0 && pictures.size() > 1 && link == TiffLink::SubDirectory;
    entry(254, 4, 1, parent ? 1 : 0);  // a reduced copy of the picture below
    entry(256, 4, 1, pictures[i].width);
    entry(257, 4, 1, pictures[i].height);
    entry(258, 3, 3, bitsAt[i]);
    entry(259, 3, 1, 32773);  // PackBits
    entry(262, 3, 1, 2);      // RGB
    entry(273, 4, 1, stripAt[i]);
    entry(277, 3, 1, 3);
    entry(278, 4, 1, pictures[i].height);
    entry(279, 4, 1, static_cast<uint32_t>(strips[i].size()));
    entry(284, 3, 1, 1);
    // The sub-directory (an entry that says nothing else for the others).
    entry(parent ? 330 : 305, parent ? 4 : 2, parent ? 1 : 4,
          parent ? self + kDirectoryBytes : 0);
    const bool chained = link == TiffLink::NextDirectory && i + 1 < pictures.size();
    appendLittle32(out, chained ? self + kDirectoryBytes : 0);
  }
  for (std::size_t i = 0; i < strips.size(); ++i) {
    for (int k = 0; k < 3; ++k) appendLittle16(out, 8);
    out += strips[i];
    if (out.size() & 1) out.push_back('\0');
  }
  return out;
}

}  // namespace ImageTestFiles
